// Faults of the day machine as first described, each pinned by a test that
// fails on the literal behaviour.
#include "day_rig.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens the wheel and gives it six seconds, enough for the reel to land and pick an activity. It
// returns void because gtest's fatal assertions need that.
void toLandedWheel(DayRig &rig) {
    rig.app->breakNow();
    rig.run(6);
    ASSERT_EQ(rig.b().stage(), Stage::choosing);
    ASSERT_TRUE(rig.b().act());
}

// Leaves the start and end reminders unanswered, so a test chooses when, or whether, the bridge's
// answers arrive through answerReminders().
void toBreak(DayRig &rig) {
    toLandedWheel(rig);
    rig.app->goBreak();
    ASSERT_EQ(rig.b().stage(), Stage::onBreak);
}

TEST(MendedFaults, ABlockRunningPastMidnightRollsOverAtFive) {
    // Elastic: the block does not end by its clock; it started at 23:50 and its
    // end (00:15) falls on the new day.
    DayRig rig(berlin(2026, 12, 14, 23, 50));
    // There is no classic() call here, unlike in the next test: that is what keeps the block
    // running past its 25 minutes instead of opening the wheel at 00:15.
    rig.morningDone();
    rig.defaults.setInt("work", 25);
    rig.defaults.setBool("eveningLock", false);
    rig.start();
    rig.b().setOverridden(true);  // working after hours on purpose
    rig.app->startWork();
    ASSERT_EQ(rig.b().stage(), Stage::working);
    // One second short of the rollover, so the two checks pin the change to five o'clock exactly
    // and not merely to some time in the night.
    rig.runTo(berlin(2026, 12, 15, 4, 59, 59));
    EXPECT_EQ(rig.b().stage(), Stage::working);
    rig.runTo(berlin(2026, 12, 15, 5, 0));
    EXPECT_EQ(rig.b().stage(), Stage::morning) << "the morning check-in starts by itself";
    EXPECT_FALSE(rig.keepAwake.isHeld());
}

TEST(MendedFaults, AWheelOrCheckInFromAfterMidnightRollsOverAtFive) {
    DayRig rig(berlin(2026, 12, 14, 23, 50));
    // The classic block does end by its clock: 23:50 plus 25 minutes opens the wheel on the new
    // day, and that waiting wheel must not block the rollover.
    rig.classic();
    rig.morningDone();
    rig.defaults.setInt("work", 25);
    rig.defaults.setBool("eveningLock", false);
    rig.start();
    rig.b().setOverridden(true);
    rig.app->startWork();
    rig.runTo(berlin(2026, 12, 15, 0, 20));  // the wheel opened at 00:15 and waits
    ASSERT_EQ(rig.b().stage(), Stage::choosing);
    rig.runTo(berlin(2026, 12, 15, 5, 0));
    EXPECT_EQ(rig.b().stage(), Stage::morning);
}

TEST(MendedFaults, ALandingThatFindsTheStageChangedStopsTheWheel) {
    DayRig rig;
    rig.startClassicBlock();
    rig.app->breakNow();
    rig.run(1);
    ASSERT_TRUE(rig.b().spinning());
    rig.app->snooze();  // the stage moves on while the reel turns
    // One second before the snooze and five after it make the six at which the reel lands, now
    // with the stage back at working.
    rig.run(5);
    EXPECT_FALSE(rig.b().spinning());
    EXPECT_FALSE(rig.b().reelAnim());
    EXPECT_FALSE(rig.b().act()) << "the landing sets nothing else";

    rig.run(60);  // the snoozed minute runs out: a new wheel must spin
    ASSERT_EQ(rig.b().stage(), Stage::choosing);
    rig.run(6);
    EXPECT_TRUE(rig.b().act());
    rig.app->goBreak();
    EXPECT_EQ(rig.b().stage(), Stage::onBreak);
}

TEST(MendedFaults, OneMoreMinuteWorksOnEveryNewWheelAndAfterAReset) {
    DayRig rig;
    rig.startClassicBlock();
    toLandedWheel(rig);
    rig.app->snooze();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    // The snoozed minute is over by now, so the helper starts from a wheel that has already opened
    // by itself.
    rig.run(61);
    toLandedWheel(rig);
    rig.app->snooze();
    EXPECT_EQ(rig.b().stage(), Stage::working) << "the new wheel's snooze button works";

    // Resets while the snooze is still in use, so the flag has to be cleared here for the next
    // block's wheel to offer the button again.
    rig.app->reset();
    EXPECT_FALSE(rig.b().snoozed());
    rig.app->startWork();
    toLandedWheel(rig);
    rig.app->snooze();
    EXPECT_EQ(rig.b().stage(), Stage::working);
}

TEST(MendedFaults, TakeABreakNowCannotAbandonABreakOrItsCheckIn) {
    DayRig rig;
    rig.startClassicBlock();
    toBreak(rig);
    rig.ding.answerReminders();
    // Copied while the break still runs, because the last check needs the ID after finishEarly()
    // has dropped the reminder.
    const auto reminder = rig.b().reminderID();
    // Both stages run on the same rig, so the order matters: finishEarly() turns the running break
    // into its check-in for the second pass.
    for (Stage at : {Stage::onBreak, Stage::breakDone}) {
        if (at == Stage::breakDone) rig.app->finishEarly();
        ASSERT_EQ(rig.b().stage(), at);
        rig.app->breakNow();
        EXPECT_EQ(rig.b().stage(), at);
    }
    EXPECT_EQ(rig.sounds.count("Glass"), 1);
    EXPECT_FALSE(rig.ding.reminders.contains(*reminder)) << "finishing early removed the ding; nothing re-booked";
}

TEST(MendedFaults, ALateReminderAnswerAfterTheFinishIsRemovedNotKept) {
    DayRig rig;
    rig.startClassicBlock();
    toBreak(rig);
    rig.app->finishEarly();
    rig.app->finishBreak(true);
    ASSERT_EQ(rig.b().stage(), Stage::working);

    rig.ding.answerReminders();  // the end reminder's answer comes only now
    EXPECT_FALSE(rig.b().reminderID());
    EXPECT_EQ(rig.ding.reminders.size(), 1)
        << "only the start reminder is left, to be removed 120 s after it was saved";
    // The late answer must not bring the finished break back into the saved state.
    EXPECT_EQ(rig.defaults.string("stage").value, "working");
    rig.run(121);
    EXPECT_TRUE(rig.ding.reminders.isEmpty());
}

TEST(MendedFaults, TheStartReminderStaysTwoMinutesAfterItWasSaved) {
    DayRig rig;
    rig.startClassicBlock();
    toBreak(rig);
    rig.run(30);  // the answers come late: the two minutes count from the answer
    rig.ding.answerReminders();
    const QString endDing = *rig.b().reminderID();
    ASSERT_EQ(rig.ding.reminders.size(), 2);
    // Measured from the booking, two minutes would have been up 90 s after the answer. Still being
    // there at 119.5 s shows that the count starts at the answer.
    rig.run(119.5);
    EXPECT_TRUE(rig.ding.cancelled.isEmpty()) << "removed before two minutes were up";
    rig.run(0.5);
    ASSERT_EQ(rig.ding.cancelled.size(), 1);
    EXPECT_NE(rig.ding.cancelled.first(), endDing) << "the end ding stays";
    EXPECT_EQ(rig.ding.reminders.keys(), QStringList{endDing});
}

TEST(MendedFaults, AnExtensionBeforeOrAfterTheFirstAnswerLeavesOneCancellableDing) {
    for (const bool answeredFirst : {false, true}) {
        SCOPED_TRACE(answeredFirst ? "after the first answer" : "before it");
        DayRig rig;
        rig.startClassicBlock();
        toBreak(rig);
        const QDateTime firstEnd = rig.b().endAt();
        if (answeredFirst) rig.ding.answerReminders();
        rig.app->extendBreak();
        EXPECT_EQ(rig.b().endAt(), firstEnd.addSecs(600));
        // With an earlier answer only the extended end is still pending here; without one, all
        // three are.
        rig.ding.answerReminders();  // start, first end, extended end
        ASSERT_TRUE(rig.b().reminderID());
        EXPECT_EQ(rig.ding.reminders[*rig.b().reminderID()].at, firstEnd.addSecs(600));
        EXPECT_TRUE(rig.b().dingNote().startsWith(QStringLiteral("➕ Extended. ")));
        int endDings = 0;
        // The start reminder lies before firstEnd and is not counted. A leftover first end would
        // be counted beside the extended one and make two.
        for (const auto &r : rig.ding.reminders) endDings += r.at >= firstEnd;
        EXPECT_EQ(endDings, 1) << "the first end reminder does not stay behind";

        const QString kept = *rig.b().reminderID();
        rig.app->unlock();
        EXPECT_FALSE(rig.ding.reminders.contains(kept)) << "and the one kept is removed with the break";
    }
}

TEST(MendedFaults, TheCheckInAndTheUnlockActOnlyWhereTheyBelong) {
    DayRig rig;
    rig.startClassicBlock();
    toBreak(rig);
    rig.app->finishEarly();
    rig.app->finishBreak(true);
    const QDateTime end = rig.b().endAt();
    const int sessions = int(rig.b().work().size());
    // Lets the clock move on, so a block wrongly started anew by the second click would show a
    // later end than the one noted.
    rig.run(3);
    rig.app->finishBreak(true);  // the double click
    rig.app->unlock();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_EQ(rig.b().endAt(), end);
    EXPECT_EQ(rig.b().work().size(), sessions);
    EXPECT_EQ(rig.relay.finished.size(), 1);
    EXPECT_EQ(rig.b().history().size(), 1);
}

TEST(MendedFaults, AMeetingNeverMakesABreakLonger) {
    const QDateTime t0 = berlin(2026, 12, 14, 10, 0);
    // The break ends two minutes before a meeting, but not under five minutes and not past its
    // planned length. 26 minutes gives 24; 4 minutes gives 2, raised to 5; with a 3-minute break
    // that floor is capped at 3. At 28 minutes the meeting lies beyond 25 + 2 and changes nothing.
    const struct {
        int breakMin;
        int meetingInSeconds;
        int expectSeconds;
        bool shortened;
    } cases[] = {
        {25, 26 * 60, 24 * 60, true},   // one minute after the planned end: ends 2 min before it
        {25, 28 * 60, 25 * 60, false},  // three minutes after: beyond the 120 s look-ahead
        {25, 4 * 60, 5 * 60, true},     // in four minutes: the five-minute floor
        {3, 4 * 60, 3 * 60, false},     // a short break is never lengthened to the floor
    };
    for (const auto &c : cases) {
        DayRig rig(t0);
        rig.defaults.setInt("break", c.breakMin);
        rig.startClassicBlock();
        toLandedWheel(rig);
        // Taken after the wheel has landed, since the break is measured from goBreak() and not
        // from t0.
        const QDateTime start = rig.now();
        rig.ding.meetings = {
            {start.addSecs(c.meetingInSeconds), start.addSecs(c.meetingInSeconds + 1800), QString("Sync")}};
        rig.app->goBreak();
        EXPECT_EQ(start.secsTo(rig.b().endAt()), c.expectSeconds) << c.breakMin << " " << c.meetingInSeconds;
        rig.ding.answerReminders();
        EXPECT_EQ(rig.b().dingNote().startsWith(QStringLiteral("📅 Shortened for Sync at ")), c.shortened)
            << qPrintable(rig.b().dingNote());
        // The end reminder names a meeting within two minutes of the planned end even if the break
        // was not shortened: the 3-minute case has its meeting at 240 s, inside the 300 s limit.
        if (c.meetingInSeconds <= (c.breakMin + 2) * 60) {
            EXPECT_TRUE(rig.ding.scheduledTitles.last().startsWith(QStringLiteral("📅 Back for Sync at ")));
        }
    }
}

}  // namespace

namespace {

// The calendar's break event is booked between the break's history record and
// its saved stage: a kill there is simulated by keeping the store and the
// history file as they were at that moment.
struct CutOffAtTheBreakEvent : FakeCalendarBridge {
    std::function<void()> atBreakEvent;
    std::optional<QString> breakEvent(const QString &title, const QString &notes, const QDateTime &from,
                                      const QDateTime &to) override {
        // Runs before the fake books the event, so the hook sees the state just ahead of the
        // booking.
        if (atBreakEvent) atBreakEvent();
        return FakeCalendarBridge::breakEvent(title, notes, from, to);
    }
};

TEST(MendedFaults, ABreakStartCutOffBeforeItsStageWasSavedIsClosedAsSkippedAtTheNextLaunch) {
    DayRig rig;
    CutOffAtTheBreakEvent calendar;
    // Set before the day is launched, so that the break's event goes through the hook.
    rig.calendar = &calendar;
    rig.startClassicBlock();
    MemoryDefaults storeThen;
    QByteArray historyThen;
    calendar.atBreakEvent = [&] {
        // The store and the history file are kept separately, because the break's record is
        // already in the file while the saved stage is still the old one.
        for (const QString &k : rig.defaults.keys()) storeThen.setValue(k, *rig.defaults.value(k));
        QFile f(rig.b().historyURL());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        historyThen = f.readAll();
    };
    toBreak(rig);

    // Killed there: what the disk held then is all the next start finds.
    for (const QString &k : rig.defaults.keys()) rig.defaults.remove(k);
    // The store was emptied first, so keys written after the cut do not survive into the restart.
    for (const QString &k : storeThen.keys()) rig.defaults.setValue(k, *storeThen.value(k));
    QFile f(rig.b().historyURL());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(historyThen);
    // The file has to be flushed before the restart reads it.
    f.close();
    rig.restart();

    EXPECT_NE(rig.b().stage(), Stage::onBreak);
    ASSERT_FALSE(rig.b().history().isEmpty());
    EXPECT_EQ(rig.b().history().last().skipped, true) << "an orphan record still counts as a break taken";
    // The mark of a break being started must be gone once the launch has dealt with it.
    EXPECT_FALSE(rig.b().breakStartingAt());
}

TEST(MendedFaults, ABreakThatStartedOrWasResetKeepsItsRecordAcrossARestart) {
    for (const bool resetDuringTheBreak : {false, true}) {
        SCOPED_TRACE(resetDuringTheBreak ? "reset during the break" : "break running");
        DayRig rig;
        rig.startClassicBlock();
        toBreak(rig);
        if (resetDuringTheBreak) rig.app->reset();
        rig.restart();
        EXPECT_EQ(rig.b().stage(), resetDuringTheBreak ? Stage::workReady : Stage::onBreak);
        ASSERT_EQ(rig.b().history().size(), 1);
        // Unset, not false: the launch must leave this record untouched. After the reset the stage
        // is no longer a break either, yet the record must not be taken for a start that was cut
        // off.
        EXPECT_FALSE(rig.b().history().last().skipped.has_value());
    }
}

}  // namespace
