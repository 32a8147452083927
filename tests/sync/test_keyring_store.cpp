// The keyring backend against a real Secret Service: a private session bus of
// the test with gnome-keyring unlocked on it, in a home folder of its own.
#include "platform/secrets/keychain_secret_store.h"
#include "platform/secrets/make_secret_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

template <typename F>
bool waitFor(F done) {
    const QDeadlineTimer guard(20000);  // only against a hang
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class KeyringOnAPrivateBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_keyring_store";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || keyring.isEmpty()) return;
        home_ = new QTemporaryDir;
        qputenv("HOME", home_->path().toUtf8());
        qputenv("XDG_DATA_HOME", (home_->path() + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home_->path() + "/run").toUtf8());
        QDir().mkpath(home_->path() + "/run");
        bus_ = new QProcess;
        bus_->start(dbus, {"--session", "--nofork", "--print-address=1"});
        if (!bus_->waitForStarted() || !bus_->waitForReadyRead(5000)) return;
        qputenv("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus_->readLine()).trimmed().toUtf8());
        daemon_ = new QProcess;
        daemon_->start(keyring, {"--foreground", "--unlock", "--components=secrets"});
        if (!daemon_->waitForStarted()) return;
        daemon_->write("test-password");
        daemon_->closeWriteChannel();
        ready_ = waitFor([] { return sessionBusHasKeyring(); });
    }
    static void TearDownTestSuite() {
        for (QProcess *p : {daemon_, bus_}) {
            if (!p) continue;
            p->kill();
            p->waitForFinished(2000);
            delete p;
        }
        daemon_ = bus_ = nullptr;
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "no dbus-daemon or gnome-keyring-daemon to run a keyring on";
    }
    static inline QProcess *bus_ = nullptr;
    static inline QProcess *daemon_ = nullptr;
    static inline QTemporaryDir *home_ = nullptr;
    static inline bool ready_ = false;
};

TEST_F(KeyringOnAPrivateBus, SecretsGoToTheKeyringAndComeBackAtTheNextStart) {
    QTemporaryDir fallback;
    auto store = makeSecretStore("com.kestiv.wrenfield.test", {"syncToken"}, fallback.path());
    EXPECT_TRUE(store->backendDescription().contains("keyring"));
    store->whenReady({});  // the copy loads when asked for
    ASSERT_TRUE(waitFor([&] { return store->isReady(); }));
    EXPECT_FALSE(store->value("syncToken"));
    std::optional<bool> kept;
    store->setValue("syncToken", "kr-token", [&](bool ok) { kept = ok; });
    EXPECT_EQ(store->value("syncToken"), "kr-token") << "the copy changes at once";
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    EXPECT_TRUE(*kept);

    KeychainSecretStore next("com.kestiv.wrenfield.test", {"syncToken", "byoai.bearer_token.v1"});
    bool called = false;
    next.whenReady([&] { called = true; });
    ASSERT_TRUE(waitFor([&] { return called; }));
    EXPECT_EQ(next.value("syncToken"), "kr-token");
    EXPECT_FALSE(next.value("byoai.bearer_token.v1"));
    EXPECT_TRUE(QDir(fallback.path()).isEmpty()) << "nothing went to the file";

    std::optional<bool> removed;
    next.remove("syncToken", [&](bool ok) { removed = ok; });
    ASSERT_TRUE(waitFor([&] { return removed.has_value(); }));
    EXPECT_TRUE(*removed);
}

// Whether the keyring's client library is in this process (each case runs in one of its own).
bool keyringLibraryLoaded() {
    void *lib = dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
}

TEST_F(KeyringOnAPrivateBus, NothingIsReadUntilAskedAndAWriteBeforeTheLoadWins) {
    const QStringList accounts{"syncToken", "byoai.bearer_token.v1"};
    KeychainSecretStore idle("com.kestiv.wrenfield.lazy", accounts);
    EXPECT_FALSE(idle.isReady());
    EXPECT_FALSE(keyringLibraryLoaded()) << "made, not asked: the keyring stays untouched";

    // Every reader waiting on the one load is called, once.
    int first = 0, second = 0;
    idle.whenReady([&] { ++first; });
    idle.whenReady([&] { ++second; });
    ASSERT_TRUE(waitFor([&] { return idle.isReady(); }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(keyringLibraryLoaded()) << "the check above looks for the right library";
    std::optional<bool> seeded;
    idle.setValue("syncToken", "old", [&](bool ok) { seeded = ok; });
    ASSERT_TRUE(waitFor([&] { return seeded.has_value(); }));
    ASSERT_TRUE(*seeded);

    // A write to a store not loaded yet asks for the load and is not covered by it.
    KeychainSecretStore writer("com.kestiv.wrenfield.lazy", accounts);
    std::optional<bool> kept;
    writer.setValue("syncToken", "new", [&](bool ok) { kept = ok; });
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    EXPECT_TRUE(*kept);
    EXPECT_TRUE(writer.isReady());
    EXPECT_EQ(writer.value("syncToken"), "new");

    KeychainSecretStore later("com.kestiv.wrenfield.lazy", accounts);
    later.whenReady({});
    ASSERT_TRUE(waitFor([&] { return later.isReady(); }));
    EXPECT_EQ(later.value("syncToken"), "new");
}

}  // namespace
