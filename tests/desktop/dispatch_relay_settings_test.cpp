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
