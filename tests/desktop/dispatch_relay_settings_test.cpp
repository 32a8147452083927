// The settings tabs' view of the relay client loads the secret store only when
// a tab asks about the tokens.
#include "app/desktop/dispatch_relay_settings.h"
#include "sync/relay_rig.h"

#include <functional>
#include <memory>

namespace {

TEST(DispatchRelaySettingsTest, TheStoreLoadsWhenATabFirstAsksAboutTheTokens) {
    struct Case {
        const char *asks;
        std::function<void(DispatchRelaySettings &)> ask;
    };
    const QList<Case> cases{
        {"whether they are known", [](DispatchRelaySettings &s) { EXPECT_FALSE(s.secretsReady()); }},
        {"the relay token", [](DispatchRelaySettings &s) { EXPECT_EQ(s.syncToken(), ""); }},
        {"the AI token", [](DispatchRelaySettings &s) { EXPECT_EQ(s.aiToken(), ""); }},
    };
    for (const Case &c : cases) {
        RelayRig rig(true, /*storeLoaded=*/false);
        rig.secrets.values.insert("byoai.bearer_token.v1", "ai-token");
        DispatchRelaySettings settings(*rig.sync, rig.secrets);
        int changes = 0;
        QObject::connect(&settings, &RelaySettings::changed, [&] { ++changes; });
        EXPECT_EQ(settings.syncURL(), rig.relay->url().toString());
        EXPECT_FALSE(settings.aiEnabled());
        EXPECT_EQ(rig.secrets.loadAsks, 0) << c.asks << ": made and read without tokens, it only observes";

        c.ask(settings);
        c.ask(settings);
        EXPECT_EQ(rig.secrets.loadAsks, 1) << c.asks;
        rig.secrets.becomeReady();
        EXPECT_EQ(changes, 1) << c.asks << ": the tabs hear of the load";
        EXPECT_TRUE(settings.secretsReady()) << c.asks;
        EXPECT_EQ(settings.syncToken(), "relay-token") << c.asks;
        EXPECT_EQ(settings.aiToken(), "ai-token") << c.asks;
    }
}

// Each token's refusal stands on its own, whatever the order: the tabs hear
// of each write's outcome as soon as the store has answered, a refused write
// is said on its own token's tab (after a restart too), and only a kept write
// of that token takes it back. Nothing more is asked after a cancel.
TEST(DispatchRelaySettingsTest, EachTokensRefusalStandsUntilItsOwnWriteIsKept) {
    using Token = RelaySettings::Token;
    struct Step {
        const char *what;  // "sync" or "ai": the user's write of that token; "restart"
        bool refuse;
        bool syncSaid, aiSaid;
    };
    struct Order {
        const char *name;
        QList<Step> steps;
    };
    const QList<Order> orders{
        {"the sync token refused, then the AI token",
         {{"sync", true, true, false}, {"ai", true, true, true}, {"restart", false, true, true}}},
        {"the AI token kept lifts only its own",
         {{"sync", true, true, false}, {"ai", true, true, true}, {"ai", false, true, false}}},
        {"the sync token typed and kept lifts only its own",
         {{"ai", true, false, true}, {"sync", true, true, true}, {"sync", false, false, true}}},
        {"a refusal after a kept write of the other token",
         {{"sync", false, false, false}, {"ai", true, false, true}, {"restart", false, false, true},
          {"ai", false, false, false}}},
    };
    for (const Order &order : orders) {
        SCOPED_TRACE(order.name);
        RelayRig rig;
        std::unique_ptr<DispatchRelaySettings> settings;
        int changes = 0;
        auto open = [&] {
            settings = std::make_unique<DispatchRelaySettings>(*rig.sync, rig.secrets);
            QObject::connect(settings.get(), &RelaySettings::changed, [&] { ++changes; });
        };
        open();
        for (const Step &s : order.steps) {
            SCOPED_TRACE(s.what);
            const int writes = rig.secrets.writes;
            if (QByteArray(s.what) == "restart") {
                settings.reset();
                rig.make();
                open();
                EXPECT_EQ(rig.secrets.writes, writes) << "a start asks nothing";
            } else {
                rig.secrets.holdWrites = true;
                if (QByteArray(s.what) == "sync")
                    settings->setSyncToken("typed");
                else
                    settings->setAiToken("ai", {});
                const int before = changes;
                rig.secrets.refuseWrites = s.refuse;
                rig.secrets.holdWrites = false;
                rig.secrets.answerWrites();
                EXPECT_GT(changes, before) << "the answer is heard";
                if (s.refuse) EXPECT_EQ(rig.secrets.writes, writes + 1) << "nothing more asked after the cancel";
            }
            EXPECT_EQ(settings->tokenNotKept(Token::sync), s.syncSaid);
            EXPECT_EQ(settings->tokenNotKept(Token::ai), s.aiSaid);
        }
    }
}

// A settings file of an older version holds one refused account as a string:
// it stands as that token's refusal. A token that version left in the file
// is not asked for by itself while a refusal stands: it stands as not kept
// with it, so the user's "Copy AI Setup Prompt" asks the store to take the AI
// token, once. One refusal is written back as that version wrote it.
TEST(DispatchRelaySettingsTest, AnOlderVersionsRefusalIsReadAndItsLeftTokenTakenAtTheUsersAsk) {
    using Token = RelaySettings::Token;
    const QString refusedKey = QStringLiteral("secrets.refused");
    const QString aiAccount = DispatchSync::byoaiTokenAccount();
    struct Row {
        const char *name;
        QString refusedBefore;
        bool syncSaid;
    };
    for (const Row &row : {Row{"the sync token's", "syncToken", true}, Row{"the host's", "syncToken.host", true},
                           Row{"the AI token's", aiAccount, false}}) {
        SCOPED_TRACE(row.name);
        RelayRig rig;
        rig.defaults.setString(refusedKey, row.refusedBefore);
        rig.defaults.setString(aiAccount, "legacy-ai");
        rig.make();
        DispatchRelaySettings settings(*rig.sync, rig.secrets);
        EXPECT_EQ(rig.secrets.writes, 0) << "the start asked the store by itself";
        EXPECT_EQ(settings.tokenNotKept(Token::sync), row.syncSaid);
        EXPECT_TRUE(settings.tokenNotKept(Token::ai));
        EXPECT_EQ(settings.aiToken(), "legacy-ai") << "read from the file meanwhile";
        EXPECT_EQ(rig.defaults.string(refusedKey).found(), !row.syncSaid) << "one refusal is written as a string";

        // "Copy AI Setup Prompt": the token held is asked to be kept.
        std::optional<bool> kept;
        settings.setAiToken(settings.aiToken(), [&](bool ok) { kept = ok; });
        EXPECT_EQ(kept, true);
        EXPECT_EQ(rig.secrets.writes, 1);
        EXPECT_EQ(rig.secrets.values.value(aiAccount), "legacy-ai");
        EXPECT_FALSE(rig.defaults.contains(aiAccount)) << "no copy left in the clear";
        EXPECT_FALSE(settings.tokenNotKept(Token::ai));
        EXPECT_EQ(settings.tokenNotKept(Token::sync), row.syncSaid);
        if (row.syncSaid)
            EXPECT_EQ(rig.defaults.string(refusedKey).valueOr(""), row.refusedBefore) << "as that version wrote it";
        else
            EXPECT_FALSE(rig.defaults.contains(refusedKey));
    }
}

}  // namespace

namespace {

// The tabs say "Connected" only once the relay answered with the address and
// token in use, and say a failure as one: a relay that failed a sync or a head
// check, and one nobody listens for (connection refused).
TEST(DispatchRelaySettingsTest, TheRelayIsSaidAnsweredOnlyOnceItAnsweredAndAFailureAsOne) {
    using A = RelaySettings::RelayAnswer;
    RelayRig rig;
    DispatchRelaySettings settings(*rig.sync, rig.secrets);
    const RelayCredentials creds = *rig.sync->resolvedCredentials();
    const RelayCredentials another{creds.baseURL, "another-token", false};
    EXPECT_EQ(settings.relayAnswer(creds), A::notYet);
    EXPECT_FALSE(settings.lastStatusFailed());

    struct Step {
        const char *name;
        const char *path;
        int status;
        A answer;
        bool statusFailed;
    };
    const Step steps[] = {
        {"a sync taken", "/v1/sync", 200, A::answered, false},
        {"a head check failing", "/v1/head", 500, A::failed, true},
        {"a sync taken after it", "/v1/sync", 200, A::answered, false},
        {"a head check failing again", "/v1/head", 500, A::failed, true},
        {"a head check answered", "/v1/head", 200, A::answered, false},
        {"a sync failing", "/v1/sync", 500, A::failed, true},
        {"a head check answered after it", "/v1/head", 200, A::failed, true},
        {"a sync taken again", "/v1/sync", 200, A::answered, false},
    };
    for (const Step &s : steps) {
        rig.relay->script(s.path, {s.status, R"({"ok":true,"seq":0})"});
        if (QByteArray(s.path) == "/v1/sync") {
            rig.syncOnce();
        } else {
            rig.sync->pollHeadAndSyncIfNeeded([] {});
            ASSERT_TRUE(waitFor([&] { return !rig.sync->checkingHead(); })) << s.name;
        }
        EXPECT_EQ(settings.relayAnswer(creds), s.answer) << s.name;
        EXPECT_EQ(settings.relayAnswer(another), A::notYet) << s.name << ": another token was not tried";
        EXPECT_EQ(settings.lastStatusFailed(), s.statusFailed) << s.name << ": " << qPrintable(settings.lastStatusMessage());
    }

    RelayRig gone;
    gone.relay.reset();  // nobody listens at its address any more
    DispatchRelaySettings goneSettings(*gone.sync, gone.secrets);
    const RelayCredentials there = *gone.sync->resolvedCredentials();
    EXPECT_FALSE(gone.syncOnce());
    EXPECT_EQ(goneSettings.relayAnswer(there), A::failed);
    EXPECT_TRUE(goneSettings.lastStatusFailed()) << qPrintable(goneSettings.lastStatusMessage());
}

}  // namespace
