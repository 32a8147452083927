// The setup import's side of the settings model: reached only when first
// needed, every call lands on the one model, and a search's end is always told.

#include "settings/model_setup_settings.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelSetupSettings, ReachesTheModelOnlyWhenUsedAndForwardsEveryCall) {
    SettingsRig rig;
    int reached = 0;
    ModelSetupSettings settings([&]() -> SettingsModel & {
        ++reached;
        return rig.model ? *rig.model : rig.make();
    });
    EXPECT_EQ(reached, 0);
    EXPECT_FALSE(rig.model);

    settings.setImportMsg("⚠️ Your AI saved a setup.json I couldn't use: no");
    ASSERT_TRUE(rig.model);
    SettingsModel &m = *rig.model;
    EXPECT_EQ(m.importMsg(), "⚠️ Your AI saved a setup.json I couldn't use: no");
    settings.setTab(4);
    EXPECT_EQ(m.tab(), 4);
    settings.reload();
    EXPECT_EQ(rig.changed, 1);

    for (const bool found : {false, true}) {
        rig.places.answer.place =
            found ? std::optional<PlaceMatch>(PlaceMatch{"Porto, Portugal", 41.15, -8.61}) : std::nullopt;
        int ended = 0;
        settings.setPlace("porto");
        settings.findPlace("porto", [&] { ++ended; });
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(m.place(), found ? "Porto, Portugal" : "porto");
    }
    EXPECT_EQ(rig.places.queries, QStringList({"porto", "porto"}));
}

}  // namespace
