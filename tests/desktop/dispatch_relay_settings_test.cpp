// The settings tabs' view of the relay client loads the secret store only when
// a tab asks about the tokens.
#include "app/desktop/dispatch_relay_settings.h"
#include "sync/relay_rig.h"

#include <functional>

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

// The tabs hear of each write's outcome, not only of its start: a token the
// store would not keep is said as soon as the store has answered, named for
// the tab it belongs to, and a kept one takes it back.
TEST(DispatchRelaySettingsTest, TheTabsHearWhichTokenTheStoreWouldNotKeep) {
    RelayRig rig;
    DispatchRelaySettings settings(*rig.sync, rig.secrets);
    int changes = 0;
    QObject::connect(&settings, &RelaySettings::changed, [&] { ++changes; });
    struct Step {
        const char *name;
        std::function<void()> write;
        bool refuse;
        RelaySettings::NotKept said;
    };
    const QList<Step> steps{
        {"the sync token, cancelled", [&] { settings.setSyncToken("typed"); }, true, RelaySettings::NotKept::syncToken},
        {"the AI token, cancelled", [&] { settings.setAiToken("ai", {}); }, true, RelaySettings::NotKept::aiToken},
        {"the sync token, kept", [&] { settings.setSyncToken("typed"); }, false, RelaySettings::NotKept::none},
    };
    for (const Step &s : steps) {
        rig.secrets.holdWrites = true;
        s.write();
        const int before = changes;
        rig.secrets.refuseWrites = s.refuse;
        rig.secrets.holdWrites = false;
        rig.secrets.answerWrites();
        EXPECT_GT(changes, before) << s.name << ": the answer is heard";
        EXPECT_EQ(settings.tokenNotKept(), s.said) << s.name;
    }
    EXPECT_EQ(settings.syncToken(), "typed");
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
