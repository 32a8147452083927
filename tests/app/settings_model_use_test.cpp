// The controller's one settings model: made on first use and kept, reloaded
// before the settings window shows; and the first-run window's part of the
// launch and of the end of the setup.

#include "tests/support/day_rig.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsModelUse, OneModelMadeOnFirstUseAndReloadedBeforeTheSettingsWindowShows) {
    DayRig rig;
    rig.start();
    EXPECT_EQ(rig.settings.made, 0) << "nothing asked for it yet";
    QStringList order;
    rig.settings.onReload = [&] { order << "reload(" + rig.windows.calls.join(",") + ")"; };
    rig.windows.calls.clear();
    rig.app->showSettings();
    rig.app->showSettings();
    EXPECT_EQ(rig.settings.made, 1);
    EXPECT_EQ(&rig.app->settingsModel(), &rig.settings);
    EXPECT_EQ(rig.settings.made, 1);
    EXPECT_EQ(rig.settings.reloads, 2);
    EXPECT_EQ(order, QStringList({"reload()", "reload(showSettings)"})) << "each reload comes before its show";
}

TEST(SettingsModelUse, BeforeSetupTheLaunchShowsTheFirstRunWindowAndFinishingOpensTheWorkspace) {
    DayRig rig;
    rig.defaults.setBool("setupDone", false);
    rig.start();
    EXPECT_EQ(rig.windows.calls, QStringList{"showWelcome"});
    int notified = 0;
    QObject::connect(rig.brain.get(), &Brain::changed, [&] { ++notified; });

    rig.windows.calls.clear();
    rig.app->finishSetup();
    EXPECT_TRUE(rig.b().setupDone());
    EXPECT_GE(notified, 1);
    EXPECT_EQ(rig.windows.calls, QStringList({"closeSetupWindows", "showDash"}));
}

// Started with "--go" before setup, the morning check-in comes up at once over the
// first-run window; shown again (the agent's setup file picked up), it goes above it.
TEST(SettingsModelUse, TheFirstRunWindowShownOverTheBreakScreensGoesAboveThem) {
    DayRig rig;
    rig.defaults.setBool("setupDone", false);
    LaunchOptions o;
    o.go = true;
    rig.start(o);
    rig.run(0);
    ASSERT_EQ(rig.b().stage(), Stage::morning);
    ASSERT_TRUE(rig.overlay.up);
    EXPECT_EQ(rig.windows.calls, QStringList{"showWelcome"});
    rig.windows.calls.clear();
    rig.app->showWelcome();
    EXPECT_EQ(rig.windows.calls, QStringList{"showWelcome(above)"});
}

}  // namespace
