// The tokens against a fresh desktop keyring: a private session bus of the
// test with gnome-keyring on it, in a home folder of its own, with no keyring
// made yet, so a write asks the user to make one. No prompter answers on the
// bus, so gnome-keyring's prompt ends as the user's Cancel would; a monitor of
// the bus counts the prompts.
#include "app/desktop/dispatch_relay_settings.h"
#include "platform/secrets/keychain_secret_store.h"
#include "platform/stores/memory_defaults.h"
#include "sync/dispatch_sync.h"
#include "tests/desktop/test_servers.h"
#include "tests/support/fake_manual_clock.h"
#include "tests/support/fake_relay_server.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A session bus with gnome-keyring on it, in a home folder with no keyring
// yet, and a monitor of the bus that sees each prompt gnome-keyring begins.
class FreshKeyring {
public:
    bool start() {
        static int argc = 1;
        static char name[] = "desktop_keyring_prompt_test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty()) return false;
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.filePath(QStringLiteral("run")).toUtf8());
        QDir().mkpath(home_.filePath(QStringLiteral("run")));
        if (!bus_.start()) return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8());
        monitor_.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), bus_.address(),
                                                        QStringLiteral("type='method_call',member='BeginPrompting'"),
                                                        QStringLiteral("type='method_call',member='Ping'")});
        if (monitor_.readLine().isEmpty()) return false;  // it watches
        daemon_.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")});
        return waitFor(
            [] {
                const QDBusReply<bool> has = QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.secrets"));
                return has.isValid() && has.value();
            },
            10000);
    }

    // The prompts gnome-keyring has begun so far (each a window asking to make
    // the keyring). A ping after everything asked before it makes the count whole.
    int prompts() {
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        ++pings_;
        waitFor([this] { return seen_.count("member=Ping") >= pings_ || !read(); }, 10000);
        return int(seen_.count("member=BeginPrompting"));
    }

    // Until every keyring job asked for so far has ended: the keyring library
    // runs its jobs one after another in the order asked, so a read asked for
    // now ends after them.
    static bool settle() {
        KeychainSecretStore probe(QStringLiteral("com.kestiv.wrenfield.probe"), {QStringLiteral("probe")});
        probe.whenReady({});
        return waitFor([&] { return probe.isReady() || probe.isLocked(); }, 15000);
    }

private:
    bool read() {
        seen_ += monitor_.process().readAllStandardOutput();
        return monitor_.process().state() == QProcess::Running;
    }

    QTemporaryDir home_;
    PrivateBus bus_;
    OwnProcess monitor_;
    OwnProcess daemon_;
    QByteArray seen_;
    int pings_ = 0;
};

// What a user does in the Your AI tab: "Copy AI Setup Prompt" stores a new
// offline token; the AI Sync switch registers with the worker.
struct YourAI {
    ManualClock clock;
    MemoryDefaults defaults;
    KeychainSecretStore store{QStringLiteral("com.kestiv.wrenfield.test"), {DispatchSync::byoaiTokenAccount()}};
    FakeRelayServer worker;  // takes no registration: the token made here is the one kept
    QTemporaryDir dir;
    std::unique_ptr<DispatchSync> sync;
    std::unique_ptr<DispatchRelaySettings> tab;

    YourAI() {
        worker.script("/register", {500, "{}"});
        worker.script("/api/v1/device/sync", {200, R"({"ok":true,"seq":1})"});
        DispatchSyncSetup setup;
        setup.dir = dir.path();
        setup.defaults = &defaults;
        setup.secrets = &store;
        setup.clock = &clock;
        setup.defaultWorkerURL = worker.url().toString();
        sync = std::make_unique<DispatchSync>(setup);
        tab = std::make_unique<DispatchRelaySettings>(*sync, store);
    }
    bool storeLoaded() {
        tab->secretsReady();  // the tab asks, as it does when shown
        return waitFor([this] { return tab->secretsReady(); }, 10000);
    }
    // "Copy AI Setup Prompt": whether the store kept the token.
    std::optional<bool> copyPrompt() {
        tab->setAiEnabled(true);
        std::optional<bool> kept;
        tab->setAiToken(tab->newOfflineToken(), [&kept](bool ok) { kept = ok; });
        waitFor([&] { return kept.has_value(); }, 15000);
        return kept;
    }
    // The AI Sync switch turned on: the registration has ended.
    bool switchOn() {
        bool ended = false;
        sync->registerBYOAI([&ended](const DispatchSync::Registration &) { ended = true; });
        return waitFor([&] { return ended; }, 15000);
    }
    // One of the controller's sync passes: the mailbox exchange, to its end.
    bool mailbox() {
        bool ended = false;
        sync->syncBYOAIMailbox(QStringLiteral("elastic"), {}, std::nullopt, Catalog{},
                               [&ended](std::optional<RelayClient::Lockout>) { ended = true; });
        return waitFor([&] { return ended; }, 15000);
    }
};

// One click, at most one prompt: after the user cancels it, the sync passes
// that follow (on every activation of the program, and every half minute)
// ask for no keyring until the user asks again, with a click or the switch.
TEST(KeyringPrompt, OneUserActionBringsAtMostOnePromptAndACancelIsNotAskedAgain) {
    FreshKeyring keyring;
    if (!keyring.start()) GTEST_SKIP() << "no dbus-daemon, dbus-monitor or gnome-keyring-daemon";
    YourAI ai;
    ASSERT_TRUE(ai.storeLoaded());
    EXPECT_EQ(keyring.prompts(), 0) << "reading asks for nothing";

    EXPECT_EQ(ai.copyPrompt(), false) << "cancelled: the token is not kept";
    EXPECT_EQ(keyring.prompts(), 1);
    EXPECT_EQ(ai.sync->byoaiToken(), QString());
    for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(ai.mailbox());
    EXPECT_EQ(keyring.prompts(), 1) << "the sync passes asked again";

    EXPECT_EQ(ai.copyPrompt(), false);
    EXPECT_EQ(keyring.prompts(), 2) << "a second click asks once more";
    ASSERT_TRUE(ai.mailbox());
    ASSERT_TRUE(ai.switchOn());
    EXPECT_EQ(keyring.prompts(), 3) << "the switch asks once";
    ASSERT_TRUE(ai.mailbox());
    EXPECT_EQ(keyring.prompts(), 3);
}

// The program's relay client at one start: its keyring entry (as the program
// makes it) and the settings tabs' view of it, over settings that outlive it.
struct Start {
    KeychainSecretStore store{QStringLiteral("com.kestiv.wrenfield.test"),
                              {RelayCredentialResolver::tokenAccount(), RelayCredentialResolver::hostAccount(),
                               DispatchSync::byoaiTokenAccount()}};
    std::unique_ptr<DispatchSync> sync;
    std::unique_ptr<DispatchRelaySettings> tabs;

    Start(MemoryDefaults &defaults, ManualClock &clock, const QString &dir, const QString &worker) {
        DispatchSyncSetup setup;
        setup.dir = dir;
        setup.defaults = &defaults;
        setup.secrets = &store;
        setup.clock = &clock;
        setup.defaultWorkerURL = worker;
        sync = std::make_unique<DispatchSync>(setup);
        tabs = std::make_unique<DispatchRelaySettings>(*sync, store);
    }
    // One of the controller's sync passes: the mailbox exchange and a full
    // relay sync side by side, both to their ends.
    bool pass() {
        bool mailbox = false;
        std::optional<bool> relay;
        sync->syncBYOAIMailbox(QStringLiteral("elastic"), {}, std::nullopt, Catalog{},
                               [&mailbox](std::optional<RelayClient::Lockout>) { mailbox = true; });
        sync->syncNow(std::nullopt, std::nullopt, [&relay](bool ok) { relay = ok; });
        return waitFor([&] { return mailbox && relay.has_value(); }, 15000);
    }
};

// Typing a relay token is one action: one prompt. Cancelled, the token is not
// kept, the tab says so, and the token kept before stays.
TEST(KeyringPrompt, TypingASyncTokenBringsOnePromptAndOneNotKeptIsSaid) {
    FreshKeyring keyring;
    if (!keyring.start()) GTEST_SKIP() << "no dbus-daemon, dbus-monitor or gnome-keyring-daemon";
    ManualClock clock;
    MemoryDefaults defaults;
    QTemporaryDir dir;
    FakeRelayServer relay;
    Start run(defaults, clock, dir.path(), relay.url().toString());
    run.tabs->setSyncURL(relay.url().toString());
    run.tabs->secretsReady();  // the tab asks, as it does when shown
    ASSERT_TRUE(waitFor([&] { return run.tabs->secretsReady(); }, 10000));

    run.tabs->setSyncToken(QStringLiteral("typed-token"));
    ASSERT_TRUE(waitFor([&] { return run.tabs->tokenNotKept(RelaySettings::Token::sync); }, 15000));
    ASSERT_TRUE(FreshKeyring::settle());
    EXPECT_EQ(keyring.prompts(), 1) << "a second prompt followed the cancel";
    EXPECT_FALSE(run.tabs->tokenNotKept(RelaySettings::Token::ai));
    EXPECT_EQ(run.tabs->syncToken(), QString());
}

// With AI Sync on, the relay set up with a token an older version left in the
// settings and the relay offering an AI token: a start asks the keyring once
// by itself; after that prompt is cancelled, the sync passes and a restart ask
// nothing, and the Your AI tab's side still knows why.
TEST(KeyringPrompt, AStartAsksOnceAndARestartAfterACancelNotAtAll) {
    FreshKeyring keyring;
    if (!keyring.start()) GTEST_SKIP() << "no dbus-daemon, dbus-monitor or gnome-keyring-daemon";
    ManualClock clock;
    MemoryDefaults defaults;
    QTemporaryDir dir;
    FakeRelayServer relay;  // the relay and its AI worker
    relay.script("/register", {500, "{}"});
    relay.script("/v1/sync", {200, R"({"ok":true,"seq":1,"byoaiConfig":{"bearerToken":"relay-ai-token"}})"});
    defaults.setString(QStringLiteral("syncURL"), relay.url().toString());
    defaults.setString(QStringLiteral("syncToken"), QStringLiteral("legacy-token"));
    defaults.setBool(QStringLiteral("byoai.enabled.v1"), true);
    defaults.setString(QStringLiteral("byoai.worker_url.v1"), relay.url().toString());

    {
        Start first(defaults, clock, dir.path(), relay.url().toString());
        for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(first.pass()) << pass;
        ASSERT_TRUE(FreshKeyring::settle());
        EXPECT_EQ(keyring.prompts(), 1) << "the first start";
    }
    Start restart(defaults, clock, dir.path(), relay.url().toString());
    for (int pass = 0; pass < 3; ++pass) ASSERT_TRUE(restart.pass()) << pass;
    ASSERT_TRUE(FreshKeyring::settle());
    EXPECT_EQ(keyring.prompts(), 1) << "the restart asked again";
    EXPECT_TRUE(restart.tabs->tokenNotKept(RelaySettings::Token::sync));
    EXPECT_EQ(relay.requestsTo("/v1/sync").last().headers.value("authorization"), "Bearer legacy-token");
}

// Both tokens an older version left in the settings: the start moves them as
// one step, with one prompt; cancelled, each stands as not kept and a restart
// asks nothing. The user's "Copy AI Setup Prompt" asks once for the AI token
// held, though the sync token's refusal stands.
TEST(KeyringPrompt, TwoLeftTokensAreOnePromptAndCopyAsksOnceForTheAiToken) {
    FreshKeyring keyring;
    if (!keyring.start()) GTEST_SKIP() << "no dbus-daemon, dbus-monitor or gnome-keyring-daemon";
    using Token = RelaySettings::Token;
    ManualClock clock;
    MemoryDefaults defaults;
    QTemporaryDir dir;
    FakeRelayServer relay;
    defaults.setString(QStringLiteral("syncURL"), relay.url().toString());
    defaults.setString(QStringLiteral("syncToken"), QStringLiteral("legacy-token"));
    defaults.setString(DispatchSync::byoaiTokenAccount(), QStringLiteral("legacy-ai"));
    {
        Start first(defaults, clock, dir.path(), relay.url().toString());
        ASSERT_TRUE(waitFor([&] { return first.tabs->tokenNotKept(Token::ai); }, 15000));
        ASSERT_TRUE(FreshKeyring::settle());
        EXPECT_EQ(keyring.prompts(), 1) << "the first start";
        EXPECT_TRUE(first.tabs->tokenNotKept(Token::sync));
    }
    Start restart(defaults, clock, dir.path(), relay.url().toString());
    restart.tabs->secretsReady();  // the tab asks, as it does when shown
    ASSERT_TRUE(waitFor([&] { return restart.tabs->secretsReady(); }, 10000));
    ASSERT_TRUE(FreshKeyring::settle());
    EXPECT_EQ(keyring.prompts(), 1) << "the restart asked again";
    EXPECT_TRUE(restart.tabs->tokenNotKept(Token::sync) && restart.tabs->tokenNotKept(Token::ai));

    std::optional<bool> kept;
    restart.tabs->setAiToken(restart.tabs->aiToken(), [&kept](bool ok) { kept = ok; });
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }, 15000));
    ASSERT_TRUE(FreshKeyring::settle());
    EXPECT_EQ(keyring.prompts(), 2) << "the click asks once";
    EXPECT_EQ(kept, false);
    EXPECT_EQ(defaults.string(DispatchSync::byoaiTokenAccount()).valueOr(QString()), QStringLiteral("legacy-ai"))
        << "not kept: it stays where it was";
}

}  // namespace
