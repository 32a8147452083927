// The keyring backend against a real Secret Service: a private session bus of
// the test with gnome-keyring unlocked on it, in a home folder of its own.
#include "platform/secrets/keychain_secret_store.h"
#include "platform/secrets/make_secret_store.h"
#include "support/private_bus_config.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Tests `done` before each turn of the event loop, so a condition that already holds returns true
// with no events run. False comes back only after 20 seconds, and the tests turn that into a
// failure with ASSERT_TRUE.
template <typename F>
bool waitFor(F done) {
    const QDeadlineTimer guard(20000);  // only against a hang
    while (!done()) {
        if (guard.hasExpired()) return false;
        // Events for this thread are handled here, for at most 50 ms a turn. A plain sleep would
        // keep queued callbacks from running, and the condition could never change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// One bus and one daemon serve the whole suite, held in static members. `ready_` turns true only
// when every step of the setup has worked. An early return leaves it false, each test then skips,
// and the teardown copes with whatever was made so far.
class KeyringOnAPrivateBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QCoreApplication keeps references to argc and argv for as long as it
        // lives, which is past the end of this function.
        static int argc = 1;
        static char name[] = "test_keyring_store";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || keyring.isEmpty()) return;
        home_ = new QTemporaryDir;
        // The folders are set before either process starts, since child processes inherit the
        // environment. Set later, the daemon would work on the user's own keyring files.
        qputenv("HOME", home_->path().toUtf8());
        qputenv("XDG_DATA_HOME", (home_->path() + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home_->path() + "/run").toUtf8());
        QDir().mkpath(home_->path() + "/run");
        busConfig_ = new PrivateBusConfig;
        const QStringList busArgs = busConfig_->daemonArgs();
        if (busArgs.isEmpty()) return;
        bus_ = new QProcess;
        bus_->start(dbus, busArgs);
        // Waits for the first output of the bus, which is the address read below. With no output
        // in 5 seconds the suite is skipped.
        if (!bus_->waitForStarted() || !bus_->waitForReadyRead(5000)) return;
        // The line ends in a newline, so it is trimmed. The variable must be set before the first
        // call of QDBusConnection::sessionBus(), which connects once and keeps that connection,
        // and before the keyring daemon starts and inherits it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus_->readLine()).trimmed().toUtf8());
        ready_ = startDaemon();
    }
    // A keyring daemon on the bus, its login keyring unlocked with the password.
    static bool startDaemon() {
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        daemon_ = new QProcess;
        daemon_->start(keyring, {"--foreground", "--unlock", "--components=secrets"});
        if (!daemon_->waitForStarted()) return false;
        // With --unlock the daemon reads the password from its standard input up to the end, so
        // the channel has to be closed after the write. A newline here would count as part of the
        // password, which must match the one in unlockKeyring().
        daemon_->write("test-password");
        daemon_->closeWriteChannel();
        // This daemon owns the name (the bus starts no keyring of its own), and
        // its login keyring is made and open.
        return waitFor([] {
            const QDBusReply<uint> owner =
                QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.secrets");
            // The reply is invalid while nobody owns the name, so polling goes on. The collection
            // path is tested as well: ReadAlias answers "/" when no collection has the alias, and
            // a failed call gives an empty path, and neither starts with "/org/".
            return owner.isValid() && qint64(owner.value()) == daemon_->processId() &&
                   defaultCollection().path().startsWith("/org/");
        });
    }
    static QDBusMessage secretsCall(const char *interface, const char *method) {
        return QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets", interface, method);
    }
    static QDBusObjectPath defaultCollection() {
        QDBusMessage alias = secretsCall("org.freedesktop.Secret.Service", "ReadAlias");
        alias << QString("default");
        return QDBusConnection::sessionBus().call(alias).arguments().value(0).value<QDBusObjectPath>();
    }
    // Locks the default collection, as the desktop does when asked to.
    static bool lockKeyring() {
        QDBusMessage lock = secretsCall("org.freedesktop.Secret.Service", "Lock");
        lock << QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()});
        // True means the service answered the call. The test sees the lock itself through
        // isLocked() of a store.
        return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
    }
    // Unlocks it with its password, as the desktop's unlock prompt would.
    static bool unlockKeyring() {
        // A secret passed over this API names the session it belongs to, so one is opened first.
        // With "plain" the secret travels unencrypted and needs no key exchange.
        QDBusMessage open = secretsCall("org.freedesktop.Secret.Service", "OpenSession");
        open << QString("plain") << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage session = QDBusConnection::sessionBus().call(open);
        if (session.type() != QDBusMessage::ReplyMessage) return false;
        // The secret structure of the Secret Service: session path, algorithm parameters (empty
        // for "plain"), the value and its content type. The order of the fields sets the D-Bus
        // signature, so it must not change. The session path is the second value in the
        // OpenSession reply.
        QDBusArgument secret;
        secret.beginStructure();
        secret << session.arguments().value(1).value<QDBusObjectPath>() << QByteArray() << QByteArray("test-password")
               << QString("text/plain");
        secret.endStructure();
        // An interface of gnome-keyring itself, which takes the password in the call. The standard
        // Unlock may answer with a prompt, and nobody is here to fill it in.
        QDBusMessage unlock =
            secretsCall("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword");
        unlock << QVariant::fromValue(defaultCollection()) << QVariant::fromValue(secret);
        return QDBusConnection::sessionBus().call(unlock).type() == QDBusMessage::ReplyMessage;
    }
    static void TearDownTestSuite() {
        // The daemon goes before the bus it is connected to, and both before the home folder,
        // which QTemporaryDir deletes from disk. Null entries are left from a setup that ended
        // early.
        for (QProcess *p : {daemon_, bus_}) {
            if (!p) continue;
            p->kill();
            p->waitForFinished(2000);
            delete p;
        }
        daemon_ = bus_ = nullptr;
        delete busConfig_;
        busConfig_ = nullptr;
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "no dbus-daemon or gnome-keyring-daemon to run a keyring on";
    }
    static inline PrivateBusConfig *busConfig_ = nullptr;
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
    // An empty optional means no answer yet, and false means the write failed. Waiting for
    // has_value() keeps the two apart.
    std::optional<bool> kept;
    store->setValue("syncToken", "kr-token", [&](bool ok) { kept = ok; });
    EXPECT_EQ(store->value("syncToken"), "kr-token") << "the copy changes at once";
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    EXPECT_TRUE(*kept);

    // A second store has its own copy, so the token it returns must have come from the keyring.
    // The account that was never written must read as no value without holding up the load.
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
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so the check does not
    // change what it measures. The handle still counts as a reference, hence the dlclose.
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
    // Puts a different value in the keyring first. If the load of the next store overwrote its
    // pending write, "old" would show up there.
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

    // A third store shows that "new" reached the keyring and not just the writer's copy.
    KeychainSecretStore later("com.kestiv.wrenfield.lazy", accounts);
    later.whenReady({});
    ASSERT_TRUE(waitFor([&] { return later.isReady(); }));
    EXPECT_EQ(later.value("syncToken"), "new");
}

// What a fresh store of `service` reads for `account`, once it has loaded.
std::optional<QString> readFresh(const QString &service, const QString &account) {
    KeychainSecretStore store(service, {account});
    store.whenReady({});
    // The text stands for a timeout. As a non-empty value it fails the checks that expect no
    // token, where std::nullopt would pass as a missing entry.
    if (!waitFor([&] { return store.isReady(); })) return QString("(not loaded)");
    return store.value(account);
}

TEST_F(KeyringOnAPrivateBus, EachDataFolderHasItsOwnEntryAndTheRealOneTakesOverTheSharedOne) {
    QTemporaryDir real, sandboxA, sandboxB;
    const QString base = "com.kestiv.wrenfield";
    struct Case {
        QString first, second;
        bool same;
    };
    // Different spellings of one folder must give one service name: with /tmp/x these are /tmp/x/
    // and /tmp/x/../x. Two separate folders must give two names.
    for (const Case &c : {Case{real.path(), real.path() + "/", true},
                          Case{real.path(), real.path() + "/../" + QDir(real.path()).dirName(), true},
                          Case{sandboxA.path(), sandboxB.path(), false}})
        EXPECT_EQ(KeychainSecretStore::serviceFor(base, c.first) == KeychainSecretStore::serviceFor(base, c.second),
                  c.same)
            << c.first.toStdString() << " " << c.second.toStdString();

    // The entry every folder shared before.
    std::optional<bool> seeded;
    KeychainSecretStore shared(base, {"syncToken"});
    shared.setValue("syncToken", "kept-token", [&](bool ok) { seeded = ok; });
    ASSERT_TRUE(waitFor([&] { return seeded.has_value(); }));
    ASSERT_TRUE(*seeded);

    // A sandbox starts without a token and keeps its own from the other's.
    const KeyringEntry a = keyringEntryFor(base, sandboxA.path(), true);
    // The sandbox checks come while the shared entry still exists, so a sandbox that picked it up
    // would be caught here. Run after the move below, they would prove nothing.
    EXPECT_TRUE(a.takesOver.isEmpty());
    EXPECT_FALSE(readFresh(a.service, "syncToken"));
    std::optional<bool> kept;
    KeychainSecretStore inA(a.service, {"syncToken"});
    inA.setValue("syncToken", "a-token", [&](bool ok) { kept = ok; });
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    EXPECT_FALSE(readFresh(keyringEntryFor(base, sandboxB.path(), true).service, "syncToken"));
    EXPECT_EQ(readFresh(a.service, "syncToken"), "a-token");

    // The real folder takes the shared one over, once.
    const KeyringEntry r = keyringEntryFor(base, real.path(), false);
    KeychainSecretStore store(r.service, {"syncToken"}, r.takesOver);
    store.whenReady({});
    ASSERT_TRUE(waitFor([&] { return store.isReady(); }));
    EXPECT_EQ(store.value("syncToken"), "kept-token");
    // The old entry may go after the store is ready, so this polls, with a new store each time
    // because a loaded one answers from its copy. A load that times out counts as still present.
    ASSERT_TRUE(waitFor([&] { return !readFresh(base, "syncToken"); })) << "the shared entry goes once moved";
    EXPECT_EQ(readFresh(r.service, "syncToken"), "kept-token");
}

TEST_F(KeyringOnAPrivateBus, ALockedKeyringIsNotAnEmptyOneAndIsReadOnceItOpens) {
    const QString service = "com.kestiv.wrenfield.locked";
    std::optional<bool> seeded;
    KeychainSecretStore writer(service, {"syncToken"});
    writer.setValue("syncToken", "locked-token", [&](bool ok) { seeded = ok; });
    ASSERT_TRUE(waitFor([&] { return seeded.has_value(); }));
    ASSERT_TRUE(*seeded);
    // Locked only once the write is confirmed, so the token is in the keyring before it closes.
    ASSERT_TRUE(lockKeyring());

    // `writer` already holds the token in its copy, so a new store is needed to meet the locked
    // keyring.
    KeychainSecretStore store(service, {"syncToken"});
    int called = 0;
    store.whenReady([&] { ++called; });
    ASSERT_TRUE(waitFor([&] { return store.isLocked(); }));
    EXPECT_FALSE(store.isReady()) << "a locked keyring reads as no tokens";
    EXPECT_EQ(called, 0);

    ASSERT_TRUE(unlockKeyring());
    // Asks for the load again, now with an empty callback. The one given before the unlock must
    // have been kept and run by this load, so `called` goes from 0 to exactly 1.
    store.whenReady({});
    ASSERT_TRUE(waitFor([&] { return store.isReady(); }));
    EXPECT_FALSE(store.isLocked());
    EXPECT_EQ(store.value("syncToken"), "locked-token");
    EXPECT_EQ(called, 1);
}

}  // namespace
