// The wheel's own buttons: "already done" and the two rerolls; its tick sounds.
#include "app/reel.h"
#include "day_rig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(WheelButtons, AlreadyDoneLogsASkipAndSpinsAgainAndTheBreakTakenAfterItIsTheOneFinished) {
    DayRig rig;
    rig.startClassicBlock();
    rig.app->breakNow();
    rig.run(6);
    ASSERT_TRUE(rig.b().act());
    const QString skipped = rig.b().act()->id;

    rig.app->alreadyDone();
    ASSERT_EQ(rig.b().history().size(), 1);
    EXPECT_EQ(rig.b().history().first().id, skipped);
    EXPECT_EQ(rig.b().history().first().skipped, true);
    EXPECT_EQ(rig.b().history().first().note, Done::NoteAlreadyDone);
    EXPECT_TRUE(rig.b().spinning()) << "the wheel spins again at once";
    rig.run(6);
    ASSERT_TRUE(rig.b().act());

    rig.app->goBreak();
    rig.run(60);
    rig.app->finishEarly();
    rig.app->finishBreak(true);
    ASSERT_EQ(rig.b().history().size(), 2);
    const Done skip = rig.b().history().first();
    const Done taken = rig.b().history().last();
    EXPECT_FALSE(skip.completed) << "the skip record is left as it was";
    EXPECT_FALSE(skip.mins);
    EXPECT_EQ(taken.completed, true);
    ASSERT_TRUE(taken.mins);
    EXPECT_NEAR(*taken.mins, 1.0, 0.01);
}

TEST(WheelButtons, TwoRerollsThenNoMore) {
    DayRig rig;
    rig.startClassicBlock();
    rig.app->breakNow();
    rig.run(6);
    for (int left : {1, 0}) {
        rig.app->spin(true);
        EXPECT_TRUE(rig.b().spinning());
        rig.app->spin(true);  // a reroll while the reel turns is ignored
        EXPECT_EQ(rig.b().rerolls(), left);
        rig.run(6);
        ASSERT_TRUE(rig.b().act());
    }
    const QString landed = rig.b().act()->id;
    rig.app->spin(true);
    EXPECT_FALSE(rig.b().spinning());
    EXPECT_EQ(rig.b().act()->id, landed);
}

// The wheel's tick sounds follow the reel's ease-out: the first tile always
// ticks, the landing tile ticks, and no tick comes within 0.05 s of the one
// before it (the fast start is thinned).
TEST(WheelTicks, TheFirstAndLastTilesTickAndTicksStayFiftyMillisecondsApart) {
    const QList<double> times = reelTickTimes(40, 4.6);
    ASSERT_GE(times.size(), 2);
    EXPECT_LT(times.size(), 40);
    EXPECT_NEAR(times.first(), 4.6 * (1 - std::cbrt(1 - 1 / 40.0)), 1e-9);
    EXPECT_DOUBLE_EQ(times.last(), 4.6);
    for (qsizetype i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.05) << i;
}

}  // namespace
