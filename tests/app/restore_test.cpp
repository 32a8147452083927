// A restart in the middle of a break or a paused block brings back the same day.
#include "day_rig.h"

#include <gtest/gtest.h>

namespace {

// Opens the wheel from the running block and lands it.
void toLandedWheel(DayRig &rig) {
    // Six seconds are enough for the wheel to land. The checks make sure an activity is chosen and
    // the wheel is still, the state in which the tests call goBreak.
    rig.app->breakNow();
    rig.run(6);
    ASSERT_TRUE(rig.b().act());
    ASSERT_FALSE(rig.b().spinning());
}

TEST(Restore, ARestartDuringABreakBringsBackTheCountdownWithItsEnd) {
    DayRig rig;
    rig.startClassicBlock();
    toLandedWheel(rig);
    rig.app->goBreak();
    // Answered before the reminder's id is read below, so the value compared after the restart is
    // the one that follows the answer.
    rig.ding.answerReminders();
    const QDateTime end = rig.b().endAt();
    const QString act = rig.b().act()->id;
    const auto reminder = rig.b().reminderID();
    rig.run(60);

    rig.restart();
    EXPECT_EQ(rig.b().stage(), Stage::onBreak);
    EXPECT_EQ(rig.b().endAt(), end);
    ASSERT_TRUE(rig.b().act());
    EXPECT_EQ(rig.b().act()->id, act);
    EXPECT_EQ(rig.b().reminderID(), reminder);
    EXPECT_TRUE(rig.overlay.up) << "the countdown is back on every display";
    EXPECT_TRUE(rig.keepAwake.isHeld());

    // The sounds are not cleared in this test, so the count from before the end is the base:
    // exactly one more may be added.
    const int hero = rig.sounds.count("Hero");
    rig.runTo(end.addMSecs(500));
    EXPECT_EQ(rig.b().stage(), Stage::breakDone);
    EXPECT_EQ(rig.sounds.count("Hero"), hero + 1);
}

TEST(Restore, ABreakThatEndedWhileTheProgramWasDownComesBackAsItsCheckIn) {
    DayRig rig;
    rig.startClassicBlock();
    toLandedWheel(rig);
    rig.app->goBreak();
    const QDateTime end = rig.b().endAt();

    // The app goes away before the clock jumps, so no tick of the old run can see the break end.
    rig.app.reset();
    rig.clock.set(end.addSecs(120));
    rig.sounds.clear();
    rig.restart();
    EXPECT_EQ(rig.b().stage(), Stage::breakDone);
    EXPECT_TRUE(rig.overlay.up);
    rig.run(5);
    EXPECT_EQ(rig.sounds.count("Hero"), 0) << "no break-end sound for a break that ended before the start";
    rig.app->finishBreak(true);
    EXPECT_EQ(rig.b().stage(), Stage::working);
    // The break was planned for 25 minutes and the program came back two minutes after its end;
    // counting up to the restart would give 27.
    EXPECT_NEAR(*rig.b().history().last().mins, 25, 0.01) << "minutes up to the planned end, not the restart";
}

TEST(Restore, ARestartDuringAPausedBlockKeepsItsTimeAndItsSession) {
    DayRig rig;
    rig.startClassicBlock();
    rig.run(100);
    rig.app->pauseWork();
    EXPECT_EQ(rig.b().stage(), Stage::workPaused);
    // The block is 300 s long and 100 have run. The 30 s spent paused below must not reduce the
    // 200 left.
    EXPECT_DOUBLE_EQ(rig.b().remaining(), 200);
    EXPECT_FALSE(rig.keepAwake.isHeld());
    EXPECT_EQ(rig.b().work().first().pauses, 1);

    rig.run(30);
    rig.restart();
    EXPECT_EQ(rig.b().stage(), Stage::workPaused);
    EXPECT_DOUBLE_EQ(rig.b().remaining(), 200);
    EXPECT_FALSE(rig.overlay.up);
    ASSERT_EQ(rig.b().work().size(), 1) << "the open session is kept, not doubled";
    EXPECT_FALSE(rig.b().work().first().end);

    rig.app->startWork();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    // The end is set anew from the moment of resuming: now plus the 200 s left.
    EXPECT_EQ(rig.now().secsTo(rig.b().endAt()), 200);
    EXPECT_TRUE(rig.keepAwake.isHeld());
}

TEST(Restore, ARestartDuringARunningBlockReopensASessionWhenNoneIsOpen) {
    DayRig rig;
    rig.startClassicBlock();
    const QDateTime end = rig.b().endAt();
    // The session was closed (say, by five idle minutes) before the quit.
    rig.app->closeWorkSession(rig.now().addSecs(60));
    rig.run(120);

    rig.restart();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_EQ(rig.b().endAt(), end);
    // The closed session stays as it was and a second one is opened beside it.
    EXPECT_EQ(rig.b().work().size(), 2);
    EXPECT_FALSE(rig.b().work().last().end);
    EXPECT_TRUE(rig.keepAwake.isHeld());
}

TEST(Restore, AWheelOrEveningStageComesBackAsWorkReadyAndTheTickDecidesAgain) {
    DayRig rig(berlin(2026, 12, 14, 18, 0));  // Monday evening, after the workday
    // With the morning already done, the first tick can go straight to the evening stage.
    rig.morningDone();
    rig.start();
    rig.run(1);
    EXPECT_EQ(rig.b().stage(), Stage::evening);
    rig.app->breakNow();
    EXPECT_EQ(rig.b().stage(), Stage::choosing);

    rig.restart();
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
    // Half a second is enough for a tick to run, which finds the workday over and returns to the
    // evening.
    rig.run(0.5);
    EXPECT_EQ(rig.b().stage(), Stage::evening);
}

}  // namespace
