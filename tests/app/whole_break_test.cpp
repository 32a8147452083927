// One whole break, end to end on the fake clock, in both work modes:
// block → wheel (0.7 s, spin, landing) → break → check-in → next block.
#include "day_rig.h"
#include "engine/clock_text.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// From the open wheel to the landed card: the first spin comes 0.7 s after
// the wheel opens and lands after its 3.6–4.6 s.
void spinAndLand(DayRig &rig) {
    ASSERT_EQ(rig.b().stage(), Stage::choosing);
    EXPECT_FALSE(rig.b().spinning());
    rig.run(0.6);
    EXPECT_FALSE(rig.b().spinning()) << "the first spin waits 0.7 s";
    rig.run(0.15);
    ASSERT_TRUE(rig.b().spinning());
    ASSERT_TRUE(rig.b().reelAnim());
    const double target = rig.b().reelAnim()->to;
    const int tiles = int(rig.b().reel().size());
    EXPECT_GE(tiles, 7);
    EXPECT_LE(tiles, 16);
    rig.run(4.7);
    ASSERT_FALSE(rig.b().spinning());
    ASSERT_TRUE(rig.b().act());
    EXPECT_EQ(rig.b().reelPos(), target);
    EXPECT_EQ(rig.b().reel().at(int(target) % tiles).id, rig.b().act()->id) << "lands on the pick";
    EXPECT_TRUE(rig.b().celebrating());
    EXPECT_GT(rig.sounds.count("Tink"), 3);
    EXPECT_EQ(rig.sounds.count("Purr") + rig.sounds.count("Hero"), 1);
    rig.run(3);
    EXPECT_FALSE(rig.b().celebrating());
}

// goBreak through the check-in; returns the break's activity id.
void takeBreakAndCheckIn(DayRig &rig, int expectedMinutes, bool elastic) {
    const QString id = rig.b().act()->id;
    const QDateTime start = rig.now();
    rig.app->goBreak();

    EXPECT_EQ(rig.b().stage(), Stage::onBreak);
    EXPECT_EQ(start.secsTo(rig.b().endAt()), expectedMinutes * 60);
    EXPECT_EQ(rig.b().history().size(), 1);
    EXPECT_EQ(rig.b().history().last().id, id);
    EXPECT_EQ(rig.b().history().last().at, start);
    EXPECT_FALSE(rig.b().history().last().completed);
    // Calendar, relay and phone.
    const auto eventID = rig.b().eventID();
    EXPECT_TRUE(eventID);
    EXPECT_EQ(rig.ding.events[*eventID].title, rig.b().act()->title());
    EXPECT_EQ(rig.relay.started, QStringList{id});
    EXPECT_EQ(rig.relay.lastElastic, elastic);
    EXPECT_EQ(rig.relay.pushes.size(), 1);
    EXPECT_EQ(rig.relay.pushes.last().body,
              QStringLiteral("%1 min break started on the computer.").arg(expectedMinutes));
    // The machine state is saved before the reminders are asked for.
    EXPECT_EQ(rig.defaults.string("stage").value, "onBreak");
    EXPECT_TRUE(rig.defaults.contains("act"));
    EXPECT_EQ(rig.b().dingNote(), QStringLiteral("⌚ Setting up your ding…"));
    EXPECT_EQ(rig.ding.scheduledTitles.size(), 2);

    rig.ding.answerReminders();
    const auto reminder = rig.b().reminderID();
    ASSERT_TRUE(reminder);
    EXPECT_EQ(rig.ding.reminders[*reminder].at, rig.b().endAt());
    EXPECT_TRUE(rig.b().dingNote().startsWith(QStringLiteral("⌚ Your watch dings at")));
    EXPECT_EQ(rig.defaults.string("reminderID").value, *reminder);
    rig.run(121);
    EXPECT_EQ(rig.ding.cancelled.size(), 1) << "the start reminder is removed two minutes later";

    const int heroBefore = rig.sounds.count("Hero");
    rig.runTo(rig.b().endAt().addMSecs(500));
    EXPECT_EQ(rig.b().stage(), Stage::breakDone);
    EXPECT_EQ(rig.sounds.count("Hero"), heroBefore + 1);
    EXPECT_TRUE(rig.overlay.up);
    rig.run(10);
    EXPECT_EQ(rig.sounds.count("Hero"), heroBefore + 1) << "the break-end sound plays once";

    rig.b().setNote("  felt good \n");
    rig.app->finishBreak(true);
    const Done done = rig.b().history().last();
    EXPECT_EQ(done.completed, true);
    EXPECT_EQ(done.note, QStringLiteral("felt good"));
    ASSERT_TRUE(done.mins);
    EXPECT_NEAR(*done.mins, expectedMinutes, 0.01);
    EXPECT_TRUE(rig.ding.cancelled.contains(*reminder));
    EXPECT_FALSE(rig.b().reminderID());
    EXPECT_FALSE(rig.b().eventID());
    EXPECT_LE(rig.ding.events[*eventID].end, rig.now());
    ASSERT_EQ(rig.relay.finished.size(), 1);
    EXPECT_TRUE(rig.relay.finished.last().didIt);
    EXPECT_EQ(rig.relay.finished.last().note, QStringLiteral("felt good"));
    EXPECT_EQ(rig.b().note(), QString());
    EXPECT_FALSE(rig.overlay.up);
    EXPECT_FALSE(rig.b().act());
    EXPECT_FALSE(rig.defaults.contains("act"));
}

TEST(WholeBreak, ClassicBlockWheelBreakCheckInNextBlock) {
    DayRig rig;
    rig.classic();
    rig.morningDone();
    rig.start();
    EXPECT_EQ(rig.item.installs, 1);
    EXPECT_EQ(rig.windows.calls, QStringList{"showDash"});

    const QDateTime blockStart = rig.now();
    rig.app->startWork();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_EQ(blockStart.secsTo(rig.b().endAt()), 300);
    EXPECT_EQ(rig.keepAwake.begun, 1);
    EXPECT_EQ(rig.keepAwake.lastReason, "Wrenfield timer");
    ASSERT_EQ(rig.b().work().size(), 1);
    EXPECT_TRUE(rig.b().work().first().eventID);
    EXPECT_EQ(rig.defaults.string("stage").value, "working");

    rig.run(269);
    EXPECT_EQ(rig.sounds.count("Ping"), 0);
    rig.run(2);
    EXPECT_EQ(rig.sounds.count("Ping"), 1) << "wrap-up warning 30 s before the end";
    EXPECT_TRUE(rig.app->flashUntil());

    rig.runTo(rig.b().endAt());  // a tick falls on the end itself
    EXPECT_EQ(rig.b().stage(), Stage::choosing);
    EXPECT_EQ(rig.b().rerolls(), 2);
    EXPECT_EQ(rig.sounds.count("Ping"), 1);
    EXPECT_EQ(rig.sounds.count("Glass"), 1);
    EXPECT_TRUE(rig.overlay.up);
    EXPECT_FALSE(rig.app->flashUntil());
    const WorkSession closed = rig.b().work().first();
    ASSERT_TRUE(closed.end);
    EXPECT_EQ(*closed.end, rig.now());
    EXPECT_EQ(rig.ding.events[*closed.eventID].title, QStringLiteral("💻 Computer · 5m"));
    EXPECT_EQ(rig.ding.events[*closed.eventID].notes, QStringLiteral("Planned 5 min, actually 5 min."));
    EXPECT_EQ(rig.defaults.string("stage").value, "choosing");

    spinAndLand(rig);
    takeBreakAndCheckIn(rig, 25, false);

    // The next block starts at once, with a new session; the keep-awake token is still the first.
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_EQ(rig.now().secsTo(rig.b().endAt()), 300);
    EXPECT_EQ(rig.b().work().size(), 2);
    EXPECT_FALSE(rig.b().work().last().end);
    EXPECT_EQ(rig.keepAwake.begun, 1);
    EXPECT_TRUE(rig.keepAwake.isHeld());
    EXPECT_EQ(rig.defaults.string("stage").value, "working");
}

TEST(WholeBreak, ElasticAgentsSendTheUserOnABreakSizedByTheirRunway) {
    DayRig rig;
    rig.morningDone();
    rig.start();

    // Typing in workReady opens a session by itself.
    rig.watcher.keystrokes = 12;
    rig.run(0.5);
    ASSERT_EQ(rig.b().work().size(), 1);
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
    rig.run(60);
    EXPECT_EQ(rig.b().work().size(), 1);

    // Then the agents cook while the user watches: warning, warning, break.
    rig.watcher.keystrokes = 0;
    rig.watcher.decisions = {MicrowaveDecision::warning(30, "Watching the microwave · 30s", "sub", 90),
                             MicrowaveDecision::warning(30, "Watching the microwave · 30s", "sub", 90.5),
                             MicrowaveDecision::warning(29, "Watching the microwave · 29s", "sub", 91),
                             MicrowaveDecision::triggerBreak(15, 0)};
    rig.run(1.5);
    EXPECT_EQ(rig.sounds.count("Tink"), 1) << "one sound per warning";
    EXPECT_EQ(rig.panel.shown, QList<int>({30, 29})) << "refreshed once per changed second";
    EXPECT_EQ(rig.b().microwaveWarningLeft(), 29);
    EXPECT_EQ(rig.panel.lastHeadline, QStringLiteral("Watching the microwave · 29s"));
    EXPECT_EQ(rig.panel.lastSubline, QStringLiteral("sub"));
    rig.run(0.5);
    EXPECT_EQ(rig.b().stage(), Stage::choosing);
    EXPECT_EQ(rig.b().activeBreakMin(), 15);
    EXPECT_FALSE(rig.b().microwaveWarningLeft());
    EXPECT_FALSE(rig.panel.visible);
    EXPECT_GE(rig.watcher.stareResets, 1);
    EXPECT_TRUE(rig.b().work().first().end) << "the wheel closes the session";

    spinAndLand(rig);
    takeBreakAndCheckIn(rig, 15, true);
    EXPECT_FALSE(rig.b().activeBreakMin());
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_EQ(rig.b().work().size(), 2);
}

// The watch reminders of a 25-minute break taken at the end of the afternoon
// (the workday ends at 17): the start one names the end; the end one says the
// workday is over when the planned end falls in the end hour, and names the
// meeting the break was shortened for. (The fake calendar's status line tells
// the reminder's time in UTC.)
TEST(WholeBreak, TheWatchRemindersTitlesAndStatusLine) {
    const auto clock = [](int h, int m) { return shortClockTime(QTime(h, m), QLocale()); };
    const struct {
        QDateTime at;
        bool meeting;  // "Sync" at 17:01
        QString start, end, note;
    } cases[] = {
        {berlin(2026, 12, 14, 16, 34, 59), false, "🚶 Walk · until " + clock(16, 59),
         "⏰ Back to the computer (🚶 break over)", "⌚ Your watch dings at 15:59."},
        {berlin(2026, 12, 14, 16, 35), false, "🚶 Walk · until " + clock(17, 0),
         "🌙 🚶 done. Open the laptop one last time for tonight's plan.", "⌚ Your watch dings at 16:00."},
        {berlin(2026, 12, 14, 16, 35), true, "🚶 Walk · until " + clock(16, 59), "📅 Back for Sync at " + clock(17, 1),
         "📅 Shortened for Sync at " + clock(17, 1) + ". ⌚ Your watch dings at 15:59."},
    };
    Activity walk;
    walk.id = "walk";
    walk.emoji = "🚶";
    walk.name = "Walk";
    for (const auto &c : cases) {
        DayRig rig(c.at.addSecs(-6));
        rig.startClassicBlock();
        rig.app->breakNow();
        rig.run(6);
        ASSERT_EQ(rig.b().stage(), Stage::choosing);
        ASSERT_FALSE(rig.b().spinning());
        ASSERT_EQ(rig.now(), c.at);
        rig.b().setAct(walk);
        if (c.meeting) rig.ding.meetings = {{berlin(2026, 12, 14, 17, 1), berlin(2026, 12, 14, 17, 30), QString("Sync")}};
        rig.app->goBreak();
        rig.ding.answerReminders();
        EXPECT_EQ(rig.ding.scheduledTitles, QStringList({c.start, c.end}));
        EXPECT_EQ(rig.b().dingNote(), c.note);
    }
}

// Finishing early measures the minutes away; the check-in keeps them, done or not.
TEST(WholeBreak, MinutesMeasuredByFinishingEarlyStayWhateverTheAnswer) {
    for (const bool didIt : {true, false}) {
        DayRig rig;
        rig.startClassicBlock();
        rig.app->breakNow();
        rig.run(6);
        rig.app->goBreak();
        ASSERT_EQ(rig.b().stage(), Stage::onBreak);
        rig.run(90);
        rig.app->finishEarly();
        rig.run(30);
        rig.app->finishBreak(didIt);
        ASSERT_EQ(rig.b().history().size(), 1);
        const Done d = rig.b().history().first();
        EXPECT_EQ(d.completed, didIt);
        ASSERT_TRUE(d.mins) << didIt;
        EXPECT_NEAR(*d.mins, 1.5, 0.001) << didIt;
    }
}

}  // namespace
