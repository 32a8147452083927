/*
 * Secrets written through one file-backed store are read back through another on the same folder,
 * so the checks rest on what reached the disk and not on one object's memory. Write callbacks are
 * checked without an event loop, so each must run before setValue returns. The last test takes the
 * session bus away and expects the factory to fall back to the file.
 */
#include "platform/secrets/file_secret_store.h"
#include "platform/secrets/make_secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileSecretStoreTest, KeepsSecretsInAPrivateFileAndSaysWhere) {
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("secrets");
    {
        FileSecretStore store(folder);
        EXPECT_TRUE(store.isReady());
        bool ok = false;
        store.setValue("syncToken", "t-1", [&](bool r) { ok = r; });
        EXPECT_TRUE(ok);
        EXPECT_TRUE(store.backendDescription().contains(store.path()));
        // The mask keeps only the bits that must be off: mode 0600 gives zero, while 0644 would
        // leave both read bits and fail.
        EXPECT_EQ(QFileInfo(store.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                  QFileDevice::Permissions());
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ExeGroup | QFile::ExeOther | QFile::ReadOther),
                  QFileDevice::Permissions());
    }
    FileSecretStore again(folder);
    EXPECT_EQ(again.value("syncToken"), "t-1");
    again.remove("syncToken");
    // A fresh store has to read the file again, so this fails if the removal stayed in memory.
    EXPECT_FALSE(FileSecretStore(folder).value("syncToken"));
}

TEST(FileSecretStoreTest, AFailedWriteKeepsTheOldValueAndSaysSo) {
    QTemporaryDir dir;
    const QString blocked = QDir(dir.path()).filePath("file-not-folder");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    FileSecretStore store(QDir(blocked).filePath("secrets"));  // its folder can't be made, even as root
    // Starts empty so that a callback that never ran also fails: an empty optional does not equal
    // false.
    std::optional<bool> ok;
    store.setValue("syncToken", "t", [&](bool r) { ok = r; });
    EXPECT_EQ(ok, false);
    EXPECT_FALSE(store.value("syncToken"));
}

TEST(FileSecretStoreTest, ReadsItsFileOnlyWhenAValueIsWanted) {
    QTemporaryDir dir;
    FileSecretStore early(dir.path());
    FileSecretStore(dir.path()).setValue("syncToken", "written-after");
    EXPECT_EQ(early.value("syncToken"), "written-after") << "nothing was read when it was made";
}

TEST(SecretStoreChoice, WithoutASessionBusTheFileIsUsedAndNamed) {
    // Must come before the store is made, and stays set for later tests in this process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QTemporaryDir dir;
    testing::internal::CaptureStderr();
    auto store = makeSecretStore("com.kestiv.wrenfield.test", {"syncToken"}, dir.path());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sessionBusHasKeyring());
    EXPECT_TRUE(store->isReady());
    EXPECT_NE(said.find("no keyring"), std::string::npos) << said;
    EXPECT_TRUE(store->backendDescription().contains("plain-text file"));
}

}  // namespace
