// The hand-run start flags reach the controller: "--preview-morning" opens
// tomorrow's morning screen at the first turn of the main queue, and
// "--house-selftest" runs the household self-test four seconds after the start.

#include "day_rig.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchFlags, PreviewMorningOpensTomorrowsMorningScreenAtTheNextTurn) {
    DayRig rig;
    rig.morningDone();
    rig.start({.previewMorning = true});
    const Stage stage = rig.b().stage();
    EXPECT_FALSE(rig.b().peek()) << "opened during the launch itself";
    rig.run(0);
    EXPECT_EQ(rig.b().peek(), MorningPeek::preview);
    EXPECT_EQ(rig.b().stage(), stage) << "a preview is a peek, not a stage";
    EXPECT_TRUE(rig.overlay.up);
    EXPECT_TRUE(rig.modes.calls.isEmpty());
}

TEST(LaunchFlags, HouseSelfTestRunsFourSecondsAfterTheStart) {
    DayRig rig;
    rig.morningDone();
    rig.start({.houseSelfTest = true});
    rig.run(3.9);
    EXPECT_TRUE(rig.modes.calls.isEmpty());
    rig.run(0.2);
    EXPECT_EQ(rig.modes.calls, QStringList{"houseSelfTest"});
    EXPECT_FALSE(rig.b().peek());
}

}  // namespace
