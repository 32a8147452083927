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

}  // namespace
