// The half-second tick: which gated steps run on which whole seconds, the
// relay cadence, the classic block end, the day rollover; the work-mode switch
// and the work session tracker the tick runs.
#include "day_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A whole second W since 1970 that is a multiple of 600, on a Monday morning.
const qint64 kW0 = berlin(2026, 12, 14, 9, 0).toSecsSinceEpoch();

QDateTime at(qint64 w, int ms = 0) { return QDateTime::fromMSecsSinceEpoch(w * 1000 + ms, Qt::UTC); }

// A tick a millisecond before `end` leaves the stage `before`; a tick at `end` turns it to `after`.
void expectTurnsExactlyAt(DayRig &rig, const QDateTime &end, Stage before, Stage after) {
    rig.clock.set(end.addMSecs(-1));
    rig.app->tick();
    EXPECT_EQ(rig.b().stage(), before) << "a millisecond is still left";
    rig.clock.set(end);
    rig.app->tick();
    EXPECT_EQ(rig.b().stage(), after);
}

TEST(Tick, GatedStepsRunOnTheirWholeSeconds) {
    ASSERT_EQ(kW0 % 600, 0);
    const struct {
        qint64 w;
        int ms;
        bool asked;
        QStringList brief;  // the brief writer's calls, in order
        int household;      // household reads
    } cases[] = {
        {kW0, 0, true, {"ensureBriefing", "ensureEvening", "pickUpSetupFile", "pickUpRunNow", "writeContext"}, 1},
        {kW0, 999, true, {"ensureBriefing", "ensureEvening", "pickUpSetupFile", "pickUpRunNow", "writeContext"}, 1},
        {kW0, 0, false, {"pickUpSetupFile", "pickUpRunNow"}, 1},
        {kW0 + 60, 0, true, {"ensureBriefing", "ensureEvening", "pickUpSetupFile", "pickUpRunNow"}, 1},
        {kW0 + 3, 500, true, {"pickUpSetupFile", "pickUpRunNow"}, 0},
        {kW0 + 1, 0, true, {}, 0},
        {kW0 + 599, 999, true, {}, 0},
    };
    for (const auto &c : cases) {
        DayRig rig(at(c.w, c.ms));
        rig.morningDone();
        rig.make();
        rig.ding.asked = c.asked;
        rig.app->tick();
        EXPECT_EQ(rig.brief.calls, c.brief) << c.w - kW0 << "s +" << c.ms << "ms asked " << c.asked;
        EXPECT_EQ(rig.ding.count("household"), c.household) << c.w - kW0;
        EXPECT_EQ(rig.item.renders, 1);
    }
}

// Of the two calls in a 600th second, only the first writes the context.
TEST(Tick, TwoCallsInOneSecondRunTheGatedStepsTwiceTheContextOnceALateTimerSkipsThem) {
    DayRig rig(at(kW0 - 2, 250));
    rig.make();
    rig.ding.asked = true;
    for (int ms : {250, 750, 1250, 1750})  // two calls in W0-2, two in W0-1: nothing
        rig.clock.set(at(kW0 - 2, ms)), rig.app->tick();
    EXPECT_EQ(rig.brief.count("pickUpSetupFile"), 0);
    rig.clock.set(at(kW0, 100)), rig.app->tick();
    rig.clock.set(at(kW0, 600)), rig.app->tick();
    EXPECT_EQ(rig.brief.count("ensureBriefing"), 2);
    EXPECT_EQ(rig.brief.count("writeContext"), 1);
    rig.clock.set(at(kW0 + 2, 900)), rig.app->tick();  // late: W0+3 never seen
    rig.clock.set(at(kW0 + 4, 100)), rig.app->tick();
    EXPECT_EQ(rig.brief.count("pickUpSetupFile"), 2);
    rig.clock.set(at(kW0 + 600, 100)), rig.app->tick();
    rig.clock.set(at(kW0 + 600, 600)), rig.app->tick();
    EXPECT_EQ(rig.brief.count("writeContext"), 2) << "once at the next";
}

TEST(Tick, MorningScreenReloadsAMissingBriefEveryFiveSeconds) {
    DayRig rig(at(kW0 + 1));
    rig.start();
    rig.run(0.5);
    ASSERT_EQ(rig.b().stage(), Stage::morning) << "setup done, morning not done, after 05:00";
    QFile brief(rig.b().briefingURL());
    ASSERT_TRUE(brief.open(QIODevice::WriteOnly));
    brief.write("# Today\n\nA brief.\n");
    brief.close();
    rig.run(3);
    EXPECT_FALSE(rig.b().briefing()) << "not before the next multiple of 5";
    rig.run(1);
    EXPECT_TRUE(rig.b().briefing());
}

TEST(Tick, RelayStepEveryEightSecondsAtWorkAndFourOnTheBreakSide) {
    DayRig rig(at(kW0 - kW0 % 32 + 5));
    rig.morningDone();
    rig.start();
    rig.run(16.2);
    EXPECT_EQ(rig.relay.count("pollHead"), 2);  // at +0.5 and +8.5
    EXPECT_EQ(rig.relay.count("sync"), 0);
    const int syncs = rig.relay.count("sync");
    rig.relay.outboxPending = true;
    rig.app->breakNow();
    rig.run(8.1);
    EXPECT_EQ(rig.relay.count("sync") - syncs, 2) << "a pending outbox asks for the full round";
    rig.relay.outboxPending = false;
    rig.relay.headMoved = true;
    const int before = rig.relay.count("sync");
    rig.run(4);
    EXPECT_EQ(rig.relay.count("sync"), before + 1) << "a moved head asks for a full sync";
}

TEST(Tick, AFullSyncEveryThirtyTwoSecondsWhateverThePhaseAndAHeadCheckBetween) {
    // Five minutes of the tick as its timer fires it: twice a second, every
    // seventh firing 300 ms late, starting at each phase of the 32 s.
    for (const qint64 phase : {0, 3, 4, 5, 17, 31}) {
        const QDateTime start = at(kW0 - kW0 % 32 + phase, 250);
        DayRig rig(start);
        rig.morningDone();
        rig.make();
        QList<QDateTime> fulls, steps;
        for (int k = 0; k < 600; ++k) {
            rig.clock.set(start.addMSecs(k * 500 + (k % 7 == 3 ? 300 : 0)));
            const int syncs = rig.relay.count("sync"), heads = rig.relay.count("pollHead");
            rig.app->tick();
            if (rig.relay.count("sync") > syncs) fulls << rig.now();
            if (rig.relay.count("sync") > syncs || rig.relay.count("pollHead") > heads) steps << rig.now();
        }
        ASSERT_GE(fulls.size(), 9) << "phase " << phase;
        EXPECT_LE(start.msecsTo(fulls.first()), 32800) << "phase " << phase;
        for (qsizetype i = 1; i < fulls.size(); ++i) {
            EXPECT_GE(fulls[i - 1].msecsTo(fulls[i]), 32000) << "phase " << phase << " full " << i;
            EXPECT_LE(fulls[i - 1].msecsTo(fulls[i]), 32800) << "phase " << phase << " full " << i;
        }
        for (qsizetype i = 1; i < steps.size(); ++i)
            EXPECT_LE(steps[i - 1].msecsTo(steps[i]), 8800) << "phase " << phase << " step " << i;
    }
}

TEST(Tick, ClassicBlockEndWaitsForAMeetingAndWarnsOnlyOnce) {
    DayRig rig(berlin(2026, 12, 14, 10, 0));
    rig.defaults.setInt("work", 25);
    rig.ding.meetings = {{berlin(2026, 12, 14, 10, 0), berlin(2026, 12, 14, 10, 30), QString("Standup")},
                         {berlin(2026, 12, 14, 10, 31), berlin(2026, 12, 14, 10, 45), QString("1:1")}};
    rig.startClassicBlock();
    rig.runTo(berlin(2026, 12, 14, 10, 25));
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_EQ(rig.b().endAt(), berlin(2026, 12, 14, 10, 31));
    EXPECT_EQ(rig.sounds.count("Ping"), 1);
    rig.runTo(berlin(2026, 12, 14, 10, 31));
    EXPECT_EQ(rig.b().endAt(), berlin(2026, 12, 14, 10, 46)) << "another meeting under way pushes again";
    rig.runTo(berlin(2026, 12, 14, 10, 46));
    EXPECT_EQ(rig.b().stage(), Stage::choosing);
    EXPECT_EQ(rig.sounds.count("Ping"), 1);
}

// The first moments after the calendar access is granted, the meetings are
// not listed yet: the block's end waits until they are, then for the meeting.
TEST(Tick, ClassicBlockEndWaitsUntilTheMeetingsAreKnown) {
    DayRig rig(berlin(2026, 12, 14, 10, 0));
    rig.defaults.setInt("work", 25);
    rig.ding.known = false;
    rig.startClassicBlock();
    rig.runTo(berlin(2026, 12, 14, 10, 26));
    EXPECT_EQ(rig.b().stage(), Stage::working) << "no break into a meeting not listed yet";
    rig.ding.meetings = {{berlin(2026, 12, 14, 10, 0), berlin(2026, 12, 14, 10, 30), QString("Standup")}};
    rig.ding.known = true;
    rig.run(1);
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_EQ(rig.b().endAt(), berlin(2026, 12, 14, 10, 31));
    rig.runTo(berlin(2026, 12, 14, 10, 31));
    EXPECT_EQ(rig.b().stage(), Stage::choosing);
}

TEST(Tick, ClassicWrapUpWarningThreshold) {
    const struct {
        int workMin;
        double unit;
        double warnAt;  // seconds left when "Ping" comes
    } cases[] = {{25, 60, 30}, {1, 60, 6}, {5, 1, 0.5}};
    for (const auto &c : cases) {
        DayRig rig;
        rig.classic();
        rig.morningDone();
        rig.defaults.setInt("work", c.workMin);
        rig.start({}, true, c.unit);
        rig.app->startWork();
        const QDateTime end = rig.b().endAt();
        rig.runTo(end.addMSecs(-qint64(c.warnAt * 1000) - 1));
        EXPECT_EQ(rig.sounds.count("Ping"), 0) << c.workMin;
        rig.runTo(end.addMSecs(-qint64(c.warnAt * 1000)));
        EXPECT_EQ(rig.sounds.count("Ping"), 1) << c.workMin;
    }
}

TEST(Tick, AResetDuringTheWrapUpLetsTheNextBlockWarnAgain) {
    DayRig rig;
    rig.startClassicBlock();
    rig.runTo(rig.b().endAt().addSecs(-10));
    ASSERT_EQ(rig.sounds.count("Ping"), 1);
    rig.app->reset();
    rig.app->startWork();
    rig.runTo(rig.b().endAt().addSecs(-10));
    EXPECT_EQ(rig.sounds.count("Ping"), 2) << "the new block gives its own wrap-up warning";
}

TEST(Tick, ABreakEndsWhenExactlyNoTimeIsLeft) {
    DayRig rig;
    rig.startClassicBlock();
    rig.app->breakNow();
    rig.run(6);
    rig.app->goBreak();
    ASSERT_EQ(rig.b().stage(), Stage::onBreak);
    const int hero = rig.sounds.count("Hero");
    const QDateTime end = rig.b().endAt();
    expectTurnsExactlyAt(rig, end, Stage::onBreak, Stage::breakDone);
    EXPECT_EQ(rig.sounds.count("Hero"), hero + 1);
}

TEST(Tick, ClassicBlockEndAfterTheWorkdayShowsTheEveningDayOffButCapacityStillSpins) {
    DayRig rig(berlin(2026, 12, 14, 16, 58));
    rig.startClassicBlock();
    rig.run(301);
    EXPECT_EQ(rig.b().stage(), Stage::dayOff);
    EXPECT_TRUE(rig.b().dayOffReason().isEvening());
    EXPECT_FALSE(rig.keepAwake.isHeld());

    DayRig full(berlin(2026, 12, 14, 12, 0));
    full.defaults.setInt("cap", 1);
    full.startClassicBlock();
    full.run(301);  // one block under the cap of 1: no lock yet while working
    ASSERT_EQ(full.b().stage(), Stage::choosing);
}

TEST(Tick, ClassicBlockEndUnderTheEveningLockIgnoresTheMeeting) {
    DayRig rig(berlin(2026, 12, 14, 16, 58));
    rig.ding.meetings = {{berlin(2026, 12, 14, 16, 0), berlin(2026, 12, 14, 18, 0), QString("Offsite")}};
    rig.startClassicBlock();
    const QDateTime end = rig.b().endAt();
    rig.run(301);
    EXPECT_EQ(rig.b().stage(), Stage::dayOff) << "the lock holds: the end is not pushed past the meeting";
    EXPECT_EQ(rig.b().endAt(), end);
}

TEST(Tick, ElasticTellsTheWatcherAboutTheMeetingAndTheEligibleStage) {
    DayRig rig(berlin(2026, 12, 14, 10, 0));
    rig.morningDone();
    rig.start();
    rig.ding.meetings = {{berlin(2026, 12, 14, 10, 0), berlin(2026, 12, 14, 10, 30), QString("Standup")}};
    rig.run(0.5);
    ASSERT_FALSE(rig.watcher.asked.isEmpty());
    EXPECT_EQ(rig.watcher.asked.last().mode, WorkMode::elastic);
    EXPECT_TRUE(rig.watcher.asked.last().eligible);
    EXPECT_TRUE(rig.watcher.asked.last().inMeeting);
    rig.runTo(berlin(2026, 12, 14, 10, 30));
    EXPECT_FALSE(rig.watcher.asked.last().inMeeting) << "the meeting is over";

    rig.app->breakNow();
    rig.run(0.5);
    EXPECT_FALSE(rig.watcher.asked.last().eligible) << "the wheel is not a work stage";
}

TEST(Tick, ElasticSnoozeRunsOutIntoAWheelSizedByTheRunway) {
    DayRig rig;
    rig.morningDone();
    rig.start();
    rig.watcher.state.estimatedRunwayMinutes = 60;
    rig.app->breakNow();
    rig.run(6);
    rig.app->snooze();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    rig.watcher.decisions = {MicrowaveDecision::triggerBreak(12, 0)};  // not asked while snoozed
    rig.run(59);
    EXPECT_EQ(rig.b().stage(), Stage::working);
    const QDateTime end = rig.b().endAt();
    expectTurnsExactlyAt(rig, end, Stage::working, Stage::choosing);
    rig.run(1.5);
    EXPECT_EQ(rig.b().stage(), Stage::choosing);
    EXPECT_EQ(rig.b().activeBreakMin(), 45);
    EXPECT_FALSE(rig.b().snoozed());
}

TEST(Tick, AnAgentReadingReachesTheDayModelOnlyWhenWhatItSaysChanges) {
    DayRig rig(at(kW0));
    rig.morningDone();
    rig.make();
    int readings = 0;
    QObject::connect(&rig.b(), &Brain::agentStateChanged, [&readings] { ++readings; });
    for (int ms : {0, 500, 1000, 2500, 4000}) rig.clock.set(at(kW0 + 1, ms)), rig.app->tick();
    EXPECT_EQ(readings, 0) << "the same reading, dated anew";

    rig.watcher.state.status = AgentStatus::cooking;
    rig.clock.set(at(kW0 + 6)), rig.app->tick();
    rig.clock.set(at(kW0 + 9)), rig.app->tick();
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(rig.b().agentState().status, AgentStatus::cooking);
    EXPECT_EQ(rig.b().agentState().updatedAt, at(kW0 + 6)) << "dated by its change";

    // The relay hears it as last worked out.
    rig.app->syncNow();
    ASSERT_TRUE(rig.relay.lastAgentState);
    EXPECT_EQ(rig.relay.lastAgentState->status, AgentStatus::cooking);
    EXPECT_EQ(rig.relay.lastAgentState->updatedAt, at(kW0 + 9));
}

TEST(Tick, DayRolloverFromFive) {
    // Left in stage working yesterday; at 04:59 nothing, at 05:00 the morning check-in.
    DayRig rig(berlin(2026, 12, 14, 16, 0));
    rig.startClassicBlock();
    rig.app->pauseWork();
    rig.runTo(berlin(2026, 12, 15, 4, 59, 59));
    EXPECT_EQ(rig.b().stage(), Stage::workPaused);
    rig.runTo(berlin(2026, 12, 15, 5, 0));
    EXPECT_EQ(rig.b().stage(), Stage::morning);
    EXPECT_DOUBLE_EQ(rig.b().remaining(), 300);
    EXPECT_TRUE(rig.overlay.up);
    EXPECT_EQ(rig.defaults.string("stage").value, "workReady") << "the rollover is saved, the morning is not";
}

TEST(Tick, AnUnansweredCheckInRollsOverButARunningBreakEndsFirst) {
    DayRig rig(berlin(2026, 12, 14, 16, 0));
    rig.defaults.setInt("break", 720);  // a twelve-hour break
    rig.startClassicBlock();
    rig.app->breakNow();
    rig.run(6);
    rig.app->goBreak();
    rig.runTo(berlin(2026, 12, 15, 4, 0));
    EXPECT_EQ(rig.b().stage(), Stage::onBreak) << "a running break is never rolled over";
    rig.runTo(berlin(2026, 12, 15, 4, 6));
    EXPECT_EQ(rig.b().stage(), Stage::breakDone);
    rig.runTo(berlin(2026, 12, 15, 5, 0));
    EXPECT_EQ(rig.b().stage(), Stage::morning);
}

// Typing in elastic mode opens a work session by itself from five key presses
// a minute; four are not typing.
TEST(Tick, ElasticTypingOpensAWorkSessionFromFiveKeyPressesAMinute) {
    for (const auto &[keys, opens] : {std::pair{4, false}, std::pair{5, true}}) {
        DayRig rig;
        rig.morningDone();
        rig.start();
        rig.watcher.keystrokes = keys;
        rig.run(0.5);
        EXPECT_EQ(rig.b().work().size(), opens ? 1 : 0) << keys << " key presses";
        EXPECT_EQ(rig.b().stage(), Stage::workReady) << keys;
    }
}

// A stage left over from before today's 05:00 rolls over; one that ended at
// 05:00 sharp is today's and stays.
TEST(Tick, ACheckInWhoseBreakEndedBeforeFiveRollsOverOneEndingAtFiveSharpStays) {
    const struct {
        QDateTime end;
        Stage at0501;
    } cases[] = {{berlin(2026, 12, 15, 4, 59, 59), Stage::morning}, {berlin(2026, 12, 15, 5, 0), Stage::breakDone}};
    for (const auto &c : cases) {
        DayRig rig(berlin(2026, 12, 14, 16, 0));
        rig.startClassicBlock();
        rig.app->breakNow();
        rig.run(6);
        rig.app->goBreak();
        ASSERT_EQ(rig.b().stage(), Stage::onBreak);
        rig.b().setEndAt(c.end);
        rig.runTo(berlin(2026, 12, 15, 5, 1));
        EXPECT_EQ(rig.b().stage(), c.at0501) << c.end.toString(Qt::ISODate).toStdString();
    }
}

// To classic while working: the block starts afresh and an agent-sized break
// length goes; to elastic the end stays. Only the exact text "classic" is classic.
TEST(WorkMode, SwitchingWhileWorking) {
    const struct {
        const char *mode;
        const char *stored;
        bool restarts;
    } cases[] = {{"classic", "classic", true}, {"elastic", "elastic", false}, {"Classic", "elastic", false}};
    for (const auto &c : cases) {
        DayRig rig;
        rig.morningDone();
        rig.defaults.setInt("work", 25);
        rig.start();
        rig.app->startWork();
        ASSERT_EQ(rig.b().stage(), Stage::working);
        rig.b().setActiveBreakMin(15);
        rig.run(60);
        const QDateTime end = rig.b().endAt();
        rig.app->setWorkMode(c.mode);
        EXPECT_EQ(rig.defaults.string("workMode").value, c.stored) << c.mode;
        EXPECT_EQ(rig.b().endAt(), c.restarts ? rig.now().addSecs(25 * 60) : end) << c.mode;
        EXPECT_EQ(rig.b().activeBreakMin(), c.restarts ? std::nullopt : std::optional<qint64>(15)) << c.mode;
    }
}

// A session closed without a time ends 30 s after the last tick at which the
// last input was under a minute old.
TEST(WorkSessionTracker, ASessionClosedWithoutATimeEndsHalfAMinuteAfterTheUserWasLastSeen) {
    DayRig rig;
    rig.startClassicBlock();
    rig.run(10);
    const QDateTime left = rig.now();  // the last input
    for (int tick = 1; tick <= 200; ++tick) {
        rig.idle.idle = tick * 0.5;
        rig.run(0.5);
    }
    rig.app->breakNow();
    ASSERT_EQ(rig.b().stage(), Stage::choosing);
    ASSERT_TRUE(rig.b().work().last().end);
    EXPECT_EQ(*rig.b().work().last().end, left.addMSecs(59'500 + 30'000));
}

// The closed session's calendar event: actual minutes rounded, the minutes
// over the plan and the pauses, each only when there are any.
TEST(WorkSessionTracker, TheClosedSessionsEventTellsItsMinutesOverAndPauses) {
    const struct {
        int pauses;
        int seconds;  // from the block's start to the break
        QString title, notes;
    } cases[] = {
        {0, 25 * 60 + 20, "💻 Computer · 25m", "Planned 25 min, actually 25 min."},
        {1, 26 * 60 + 20, "💻 Computer · 26m (+1 over)", "Planned 25 min, actually 26 min. Paused 1×."},
    };
    for (const auto &c : cases) {
        DayRig rig;
        rig.morningDone();
        rig.defaults.setInt("work", 25);
        rig.start();
        const QDateTime start = rig.now();
        rig.app->startWork();
        for (int i = 0; i < c.pauses; ++i) {
            rig.run(60);
            rig.app->pauseWork();
            rig.run(10);
            rig.app->startWork();
        }
        rig.runTo(start.addSecs(c.seconds));
        rig.app->breakNow();
        ASSERT_EQ(rig.b().work().size(), 1);
        const WorkSession s = rig.b().work().first();
        ASSERT_TRUE(s.eventID);
        EXPECT_EQ(rig.ding.events[*s.eventID].title, c.title);
        EXPECT_EQ(rig.ding.events[*s.eventID].notes, c.notes);
    }
}

// More than five minutes without input close the session at the moment of the
// last input; five minutes exactly keep it open.
TEST(WorkSessionTracker, AnIdleSessionClosesAtTheLastInputOnlyPastFiveMinutes) {
    for (const double idle : {300.0, 301.0}) {
        DayRig rig;
        rig.defaults.setInt("work", 25);
        rig.startClassicBlock();
        rig.run(600);
        rig.idle.idle = idle;
        std::optional<QDateTime> end;
        for (int i = 0; i < 64 && !end; ++i) {  // past the tracker's next 30-second run
            rig.run(0.5);
            end = rig.b().work().last().end;
        }
        if (idle > 300) {
            ASSERT_TRUE(end) << idle;
            EXPECT_EQ(*end, rig.now().addSecs(-301));
        } else {
            EXPECT_FALSE(end) << idle;
        }
        EXPECT_EQ(rig.b().stage(), Stage::working) << idle;
    }
}

// A session opened before calendar access was granted gets its event at the
// tracker's next run after the grant, and only that one.
TEST(WorkSessionTracker, ASessionOpenedWithoutCalendarAccessGetsOneEventOnceGranted) {
    DayRig rig;
    rig.defaults.setInt("work", 25);
    rig.ding.granted = false;
    rig.startClassicBlock();
    const QDateTime start = rig.now();
    rig.run(40);
    ASSERT_FALSE(rig.b().work().last().eventID);
    rig.ding.granted = true;
    rig.run(31);
    ASSERT_TRUE(rig.b().work().last().eventID);
    const FakeCalendarBridge::Event e = rig.ding.events.value(*rig.b().work().last().eventID);
    EXPECT_EQ(e.title, QStringLiteral("💻 At the computer"));
    EXPECT_EQ(e.start, start);
    EXPECT_EQ(e.end, start.addSecs(25 * 60));
    rig.run(120);
    EXPECT_EQ(rig.ding.count("workEvent"), 2) << "one at the block's start without access, one after the grant";
}

// Outside a running block, switching to classic or changing the settings gives
// a block not begun the full current length; a paused block keeps its time.
TEST(WorkMode, ABlockNotBegunTakesTheCurrentLengthAPausedOneKeepsItsTime) {
    const std::pair<const char *, std::function<void(DayRig &)>> changes[] = {
        {"to classic", [](DayRig &rig) { rig.app->setWorkMode("classic"); }},
        {"settings changed", [](DayRig &rig) { rig.app->settingsChanged(); }},
    };
    for (const auto &[name, change] : changes) {
        for (const bool paused : {false, true}) {
            DayRig rig;
            rig.morningDone();
            rig.defaults.setInt("work", 25);
            rig.start();
            if (paused) {
                rig.app->startWork();
                rig.run(60);
                rig.app->pauseWork();
            } else {
                rig.b().setRemaining(90);
            }
            change(rig);
            EXPECT_DOUBLE_EQ(rig.b().remaining(), paused ? 24 * 60 : 25 * 60) << name << (paused ? ", paused" : "");
        }
    }
}

}  // namespace
