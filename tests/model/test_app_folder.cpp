/*
 * Checks how a start picks, creates and fills the app folder, and how a launch opens its settings.
 * The AppFolder tests hand prepareAppFolder a plan whose paths lie in a temporary folder, then
 * look at the returned path, the copied files and the keys that reached the settings store. The
 * LaunchDefaults tests point XDG_CONFIG_HOME into a temporary folder before they call
 * openLaunchDefaults, so that the suite it opens without a sandbox lies there too.
 */
#include "app/desktop/app_folder.h"
#include "app/desktop/launch.h"
#include "platform/stores/json_file_defaults.h"
#include "platform/stores/memory_defaults.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// When a store is opened (it dates a copy of a damaged file).
const QDateTime kOpenedAt(QDate(2026, 3, 9), QTime(8, 15), Qt::UTC);

// GoogleTest builds a new fixture for each test, so every test begins with an empty folder and an
// empty store.
class AppFolder : public ::testing::Test {
protected:
    AppFolderPlan plan() const {
        AppFolderPlan p;
        p.dataHome = tmp.filePath("data");
        p.legacySuitePath = tmp.filePath("config/legacy.json");
        return p;
    }
    // The subfolder shows that the copy goes deeper than one level. The store for legacy.json is
    // gone when this returns, so prepareAppFolder meets the settings as a file.
    void makeLegacy() {
        QDir().mkpath(tmp.filePath("data/Wrenfield-Friends/sub"));
        SafeFiles::writeAtomic(tmp.filePath("data/Wrenfield-Friends/history.json"), "[]");
        SafeFiles::writeAtomic(tmp.filePath("data/Wrenfield-Friends/sub/x.md"), "x");
        auto old = JsonFileDefaults::open(tmp.filePath("config/legacy.json"), kOpenedAt);
        old->setInt("work", 9);
        old->setBool("weekendsOff", false);
    }
    QTemporaryDir tmp;
    MemoryDefaults prefs;
};

TEST_F(AppFolder, FreshStartMakesAPrivateFolder) {
    const QString dir = prepareAppFolder(plan(), prefs);
    EXPECT_EQ(dir, tmp.filePath("data/Wrenfield"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    // Qt keeps one hex digit of permission bits per class, with others lowest and group next:
    // 0x7700 passes, while 0x7750 would leave 0x0050.
    EXPECT_EQ(QFile::permissions(dir) & 0x0077, 0);  // nothing for group or others
    EXPECT_TRUE(prefs.keys().isEmpty());
}

TEST_F(AppFolder, FirstStartTakesOverTheLegacyFolderAndKeysOnce) {
    makeLegacy();
    // The legacy settings hold 9 for the same key, so the 5 shows that a key already present wins.
    prefs.setInt("work", 5);
    const QString dir = prepareAppFolder(plan(), prefs);
    EXPECT_EQ(SafeFiles::readAll(dir + "/history.json"), QByteArray("[]"));
    EXPECT_EQ(SafeFiles::readAll(dir + "/sub/x.md"), QByteArray("x"));
    EXPECT_EQ(prefs.integer("work").value, 5);             // kept
    EXPECT_EQ(prefs.boolean("weekendsOff").opt(), false);  // taken over

    // Second start: the legacy folder has changed, nothing is copied again.
    SafeFiles::writeAtomic(tmp.filePath("data/Wrenfield-Friends/new.json"), "{}");
    prepareAppFolder(plan(), prefs);
    EXPECT_FALSE(QFileInfo::exists(dir + "/new.json"));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("data/Wrenfield-Friends/history.json")));
}

TEST_F(AppFolder, TheLegacyFolderIsTakenOverWithoutItsSpecialFiles) {
    makeLegacy();
    // No writer: copying it would wait for good.
    ASSERT_EQ(mkfifo(QFile::encodeName(tmp.filePath("data/Wrenfield-Friends/work.json")).constData(), 0600), 0);
    const QString dir = prepareAppFolder(plan(), prefs);
    EXPECT_EQ(SafeFiles::readAll(dir + "/history.json"), QByteArray("[]"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/work.json"));
}

TEST_F(AppFolder, SandboxIsRelativeToTheWorkingFolderAndCopiesNothing) {
    makeLegacy();
    AppFolderPlan p = plan();
    p.sandbox = QStringLiteral("sub/box");
    const QString old = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back before any check can
    // fail.
    QDir::setCurrent(tmp.path());
    const QString dir = prepareAppFolder(p, prefs);
    QDir::setCurrent(old);
    EXPECT_EQ(dir, QDir(tmp.path()).filePath("sub/box"));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("data/Wrenfield")));
    EXPECT_TRUE(prefs.keys().isEmpty());
}

TEST(LaunchDefaults, SandboxNeverFallsBackToTheUserSuite) {
    QTemporaryDir tmp;
    QFile blocker(tmp.filePath("box"));
    // A plain file in the way makes creating the folder fail even for root, which a read-only
    // folder would not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the sandbox folder should be
    blocker.close();
    qputenv("XDG_CONFIG_HOME", tmp.filePath("cfg").toLocal8Bit());
    LaunchArgs sandboxed;
    sandboxed.sandbox = tmp.filePath("box");
    QString error;
    EXPECT_EQ(openLaunchDefaults(sandboxed, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("cfg/Wrenfield/com.kestiv.wrenfield.json")));

    // The user's own suite still starts (in memory) rather than lock them out.
    QFile cfgBlocker(tmp.filePath("cfg"));
    // Opening this for writing also needs "cfg" not to be a folder by now, so it fails if the
    // sandboxed launch created one.
    ASSERT_TRUE(cfgBlocker.open(QIODevice::WriteOnly));
    cfgBlocker.close();
    EXPECT_NE(openLaunchDefaults(LaunchArgs{}, &error), nullptr);
}

TEST(LaunchDefaults, EachSandboxKeepsItsOwnSettings) {
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", tmp.filePath("cfg").toLocal8Bit());
    LaunchArgs a, b;
    a.sandbox = tmp.filePath("a");
    b.sandbox = tmp.filePath("b");
    auto first = openLaunchDefaults(a);
    ASSERT_TRUE(first);
    first->setString("stage", "working");
    first.reset();  // saved as it goes
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("a/com.kestiv.wrenfield.sandbox.json")));

    // A brand-new sandbox restores nothing of another one, nor touches the user's suite.
    auto second = openLaunchDefaults(b);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->contains("stage"));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("cfg/Wrenfield/com.kestiv.wrenfield.json")));
    // The first store was released above, so this value can only come from the sandbox's file.
    EXPECT_EQ(openLaunchDefaults(a)->string("stage").valueOr(QString()), QStringLiteral("working"));
}

}  // namespace
