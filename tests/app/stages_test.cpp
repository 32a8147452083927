// The morning, day-off and evening stages and their ways out.
#include "day_rig.h"

#include <gtest/gtest.h>

namespace {

TEST(Stages, EveningScreenAtTheEndHourOnlyWhenSwitchedOnAndSetUp) {
    const struct {
        bool eveningLock;
        bool setupDone;
        bool comes;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto &c : cases) {
        // Two seconds before the end hour: the run of 1.5 s stops at 16:59:59.5, where no case may
        // show the evening yet.
        DayRig rig(berlin(2026, 12, 14, 16, 59, 58));
        rig.defaults.setBool("eveningLock", c.eveningLock);
        rig.defaults.setBool("setupDone", c.setupDone);
        rig.morningDone();
        rig.start();
        rig.run(1.5);
        EXPECT_EQ(rig.b().stage(), Stage::workReady);
        rig.runTo(berlin(2026, 12, 14, 17, 0));
        EXPECT_EQ(rig.b().stage() == Stage::evening, c.comes) << c.eveningLock << c.setupDone;
        EXPECT_EQ(rig.sounds.count("Glass"), c.comes ? 1 : 0);
        EXPECT_EQ(rig.overlay.up, c.comes);
    }
}

// The hour is past 17:00 and the morning is not marked done, yet a day off brings neither the
// evening nor the morning stage.
TEST(Stages, NoEveningScreenOnAResetDay) {
    DayRig rig(berlin(2026, 12, 19, 18, 0));  // a Saturday, weekends off
    rig.start();
    rig.run(2);
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
}

TEST(Stages, EmergencyUnlockForTenMinutesAndTheScreenLiftsAtMidnight) {
    DayRig rig(berlin(2026, 12, 14, 18, 0));
    rig.morningDone();
    rig.start();
    rig.run(0.5);
    ASSERT_EQ(rig.b().stage(), Stage::evening);
    rig.app->eveningUnlock();
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
    EXPECT_FALSE(rig.overlay.up);
    rig.runTo(berlin(2026, 12, 14, 18, 10, 0));  // unlocked at 18:00:00.5
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
    // The unlock ends at 18:10:00.5, so this last half second completes the ten minutes and the
    // evening returns.
    rig.run(0.5);
    EXPECT_EQ(rig.b().stage(), Stage::evening);

    rig.runTo(berlin(2026, 12, 15, 0, 0, 0));
    EXPECT_EQ(rig.b().stage(), Stage::workReady) << "the evening lock lifts at midnight";
    EXPECT_FALSE(rig.overlay.up);
}

TEST(Stages, SendToPhoneKeepsTheEveningAwayUntilTheNextDayStartsEvenOnAClockChangeDay) {
    // 25 October 2026: the clocks go back, the day has 25 hours. All days are workdays.
    DayRig rig(berlin(2026, 10, 25, 18, 0));
    // This date is a Sunday, which would be a reset day without an evening screen if weekends
    // stayed off.
    rig.defaults.setBool("weekendsOff", false);
    rig.morningDone();
    rig.start();
    rig.run(0.5);
    ASSERT_EQ(rig.b().stage(), Stage::evening);

    rig.app->sendToPhoneAndCloseUp();
    // The end is the next local midnight, not 24 hours after the last one. On this 25-hour day
    // that sum would give 23:00, and the check at 23:30 would find the evening back.
    EXPECT_EQ(rig.b().eveUnlockedUntil(), berlin(2026, 10, 26, 0, 0));
    ASSERT_EQ(rig.relay.pushes.size(), 1);
    EXPECT_EQ(rig.relay.pushes[0].title, QStringLiteral("🌙 Tonight · On Your Radar"));
    // No ideas are set in the relay here, so the body is a plain closing sentence instead of a
    // list.
    EXPECT_EQ(rig.relay.pushes[0].body, QStringLiteral("Step away from the laptop and enjoy the rest of your day."));
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
    rig.runTo(berlin(2026, 10, 25, 23, 30));
    EXPECT_EQ(rig.b().stage(), Stage::workReady) << "not back an hour before midnight";
}

TEST(Stages, PushTitleAndBodyOfADayOffScreen) {
    DayRig rig(berlin(2026, 12, 19, 10, 0));  // Saturday: reset day
    rig.morningDone();
    rig.start();
    // One idea more than the push takes: the body joins the first three, each as emoji and title,
    // and leaves out "Cook".
    rig.relay.ideas = {{"🌊", "Swim", {}}, {"📚", "Read", {}}, {"🎲", "Games", {}}, {"🍳", "Cook", {}}};
    // On a reset day asking for work leads to the day-off screen; only overrideDay() gets past it,
    // as the next test shows.
    rig.app->startWork();
    ASSERT_EQ(rig.b().stage(), Stage::dayOff);
    EXPECT_TRUE(rig.b().dayOffReason().isReset());
    EXPECT_EQ(rig.sounds.count("Glass"), 1);
    rig.app->sendToPhoneAndCloseUp();
    EXPECT_EQ(rig.relay.pushes[0].title, QStringLiteral("🌲 Reset Day · On Your Radar"));
    EXPECT_EQ(rig.relay.pushes[0].body, QStringLiteral("🌊 Swim · 📚 Read · 🎲 Games"));
    EXPECT_EQ(rig.relay.pushes[0].route, QStringLiteral("dunlo://fogmap"));
}

TEST(Stages, WorkAnywayLiftsTheLockForTodayOnly) {
    DayRig rig(berlin(2026, 12, 19, 10, 0));
    rig.morningDone();
    rig.start();
    rig.app->startWork();
    ASSERT_EQ(rig.b().stage(), Stage::dayOff);
    rig.app->overrideDay();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_FALSE(rig.b().lock());

    // The clock jumps to Sunday with no run() in between, so lock() has to answer from the current
    // date and not from a step done at rollover.
    rig.clock.set(berlin(2026, 12, 20, 10, 0));
    EXPECT_TRUE(rig.b().lock()) << "the next day the lock applies again";
}

TEST(Stages, MorningCheckInStartsAtFiveAndStartWorkdayOpensTheWorkspaceWhenItemsAreLeft) {
    for (bool allTicked : {false, true}) {
        DayRig rig(berlin(2026, 12, 14, 4, 59, 59));
        rig.start();
        rig.run(0.5);
        EXPECT_EQ(rig.b().stage(), Stage::workReady) << "not before 05:00";
        rig.run(0.5);
        ASSERT_EQ(rig.b().stage(), Stage::morning);
        EXPECT_TRUE(rig.overlay.up);
        QSet<int> all;
        // Ticks are stored as item indexes, so a complete checklist is the set from 0 to size - 1.
        for (int i = 0; i < rig.b().checklist().size(); ++i) all.insert(i);
        // The other case ticks the first item alone, which leaves something open as long as the
        // checklist has more than one item.
        rig.b().setChecks(allTicked ? all : QSet<int>{0});
        rig.windows.calls.clear();

        rig.app->morningPassed();
        EXPECT_TRUE(rig.b().morningDone());
        EXPECT_EQ(rig.b().stage(), Stage::working);
        EXPECT_FALSE(rig.overlay.up);
        // Items left open bring up the workspace once; a finished checklist goes to work without
        // it. The calls were cleared above so that windows from the launch don't count.
        EXPECT_EQ(rig.windows.count("showDash"), allTicked ? 0 : 1);
        rig.app->morningPassed();  // only from the morning stage
        EXPECT_EQ(rig.b().stage(), Stage::working);
    }
}

TEST(Stages, LookAwayHidesTheMorningScreenForFiveProgramMinutes) {
    // The unit is the number of seconds a program minute lasts: five minutes are 5 × 60 = 300 s in
    // the first case and 5 × 1 = 5 s in the second.
    const struct {
        double unit;
        double away;
    } cases[] = {{60, 300}, {1, 5}};
    for (const auto &c : cases) {
        DayRig rig(berlin(2026, 12, 14, 8, 0));
        rig.start({}, true, c.unit);
        rig.run(0.5);
        ASSERT_EQ(rig.b().stage(), Stage::morning);
        rig.app->lookAway();
        EXPECT_FALSE(rig.overlay.up);
        rig.run(c.away - 0.5);
        EXPECT_FALSE(rig.overlay.up) << c.unit;
        rig.run(0.5);
        EXPECT_TRUE(rig.overlay.up) << c.unit;
        // The away time is cleared once it has run out. Looking away hides only the overlay; the
        // stage is morning throughout.
        EXPECT_FALSE(rig.b().awayUntil());
        EXPECT_EQ(rig.b().stage(), Stage::morning);
    }
}

TEST(Stages, APeekKeepsTheBlockAndClosesWhenTheStageMovesOn) {
    DayRig rig;
    rig.morningDone();
    rig.start();
    rig.app->startWork();
    rig.app->showMorningAgain();
    // The peek lies over the running block: the overlay is up although the stage is still working,
    // and the ticks of the next two seconds must not close it.
    EXPECT_EQ(rig.b().peek(), MorningPeek::review);
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_TRUE(rig.overlay.up);
    rig.run(2);
    EXPECT_EQ(rig.b().peek(), MorningPeek::review);

    rig.app->breakNow();
    rig.run(0.5);
    // The break changes the stage, which ends the peek. The wheel uses the same overlay, so ending
    // the peek must not take the overlay down.
    EXPECT_FALSE(rig.b().peek());
    EXPECT_TRUE(rig.overlay.up) << "the wheel stays up";

    rig.app->closePeek();  // nothing open: nothing happens
    EXPECT_TRUE(rig.overlay.up);
}

TEST(Stages, PreviewShowsNoTicksAndLeavesTodaysTicksStored) {
    DayRig rig;
    rig.morningDone();
    rig.start();
    rig.b().setChecks({0, 1});
    rig.app->previewMorning();
    EXPECT_EQ(rig.b().peek(), MorningPeek::preview);
    // During a preview checks() reads as empty, while the stored set {0, 1} stays untouched and is
    // read again after closePeek().
    EXPECT_TRUE(rig.b().checks().isEmpty());
    rig.app->closePeek();
    EXPECT_EQ(rig.b().checks(), QSet<int>({0, 1}));
    EXPECT_FALSE(rig.overlay.up);
}

TEST(Stages, ALauncherClickBringsBackTheStagesScreenOrTheWorkspace) {
    DayRig rig(berlin(2026, 12, 14, 18, 0));
    rig.morningDone();
    rig.start();
    rig.run(0.5);
    ASSERT_EQ(rig.b().stage(), Stage::evening);
    // Clearing the fake's flag takes the screen away without the app knowing, so reopen() has to
    // decide from the stage what to bring back.
    rig.overlay.up = false;
    rig.windows.calls.clear();
    rig.app->reopen();
    EXPECT_EQ(rig.windows.calls, QStringList{"showDash"}) << "the evening opens the workspace";
    rig.app->breakNow();
    rig.overlay.up = false;
    rig.app->reopen();
    EXPECT_TRUE(rig.overlay.up) << "the wheel comes back";

    // Before setup the first-run window comes, above the break screens that are up.
    rig.defaults.setBool("setupDone", false);
    // The overlay is still up from the reopen() before, hence "(above)"; with the flag cleared
    // further down, the same call shows the window plainly.
    rig.windows.calls.clear();
    rig.app->reopen();
    EXPECT_EQ(rig.windows.calls, QStringList{"showWelcome(above)"});
    rig.overlay.up = false;
    rig.windows.calls.clear();
    rig.app->reopen();
    EXPECT_EQ(rig.windows.calls, QStringList{"showWelcome"});
}

TEST(Stages, ClosingAnEveningDayOffLetsTheEveningGuardTakeOver) {
    DayRig rig(berlin(2026, 12, 14, 16, 58));
    rig.startClassicBlock();
    // From 16:58 this leads to 17:03:01, past both the end hour and the end of the block, so the
    // day-off screen comes instead of the wheel.
    rig.run(301);
    ASSERT_EQ(rig.b().stage(), Stage::dayOff);
    rig.app->closeDay();
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
    // closeDay() itself only goes back to workReady; the evening comes with the tick that follows
    // within half a second.
    rig.run(0.5);
    EXPECT_EQ(rig.b().stage(), Stage::evening);
}

}  // namespace
