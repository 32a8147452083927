// The user's AI acting on the day: the mailbox's lockout and opened links, by
// stage; the lockout's break; its check-in leaving other records alone; a
// link's lockout replacing a running break and leaving its record alone.
#include "day_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

Activity lockoutAct(const QString &id = "ai-nudge-n1") {
    Activity a;
    a.id = id;
    a.emoji = "⚡";
    a.name = "STEP OFF GLASS";
    a.category = "outdoors";
    a.how = "20m walk now.";
    a.maxPerDay = 1;
    a.weight = 6;
    return a;
}

const QList<Stage> kAllStages{Stage::workReady, Stage::working, Stage::workPaused, Stage::choosing, Stage::onBreak,
                              Stage::breakDone, Stage::morning, Stage::dayOff,     Stage::evening};

bool isWork(Stage s) { return s == Stage::workReady || s == Stage::working || s == Stage::workPaused; }

// A launched day put into `stage`, with a break activity where the stage has one.
void putInto(DayRig &rig, Stage stage) {
    rig.startClassicBlock();
    if (stage == Stage::onBreak || stage == Stage::breakDone || stage == Stage::choosing) {
        Activity walk;
        walk.id = "walk";
        walk.name = "Walk";
        rig.b().setAct(walk);
    }
    rig.b().setStage(stage);
}

TEST(AiLockout, StartsOnlyOverWorkAndTheWheelIsRefreshedEitherWay) {
    for (const Stage stage : kAllStages) {
        DayRig rig(berlin(2026, 12, 14, 10, 0));
        putInto(rig, stage);
        const QList<Done> history = rig.b().history();
        const std::optional<Activity> act = rig.b().act();
        rig.relay.mailboxLockout = RelayClient::Lockout{lockoutAct(), 30};
        Activity extra = lockoutAct("byoai-walk-the-dog");
        rig.relay.extraActivities = {extra};
        rig.app->syncNow();

        const QString name = rawValue(stage);
        EXPECT_EQ(rig.relay.count("mailbox"), 1) << name.toStdString();
        EXPECT_EQ(rig.b().injectedActivities(), QList<Activity>{extra}) << name.toStdString();
        EXPECT_EQ(rig.b().history(), history) << "a lockout adds no record: " << name.toStdString();
        // The mailbox hears of the running break only.
        if (stage == Stage::onBreak) {
            ASSERT_TRUE(rig.relay.lastActiveBreak);
            EXPECT_EQ(rig.relay.lastActiveBreak->act, *act);
            EXPECT_EQ(rig.relay.lastActiveBreak->endAt, rig.b().endAt());
            EXPECT_EQ(rig.relay.lastActiveBreak->breakMin, rig.b().breakMin());
        } else {
            EXPECT_FALSE(rig.relay.lastActiveBreak) << name.toStdString();
        }
        if (isWork(stage)) {
            EXPECT_EQ(rig.b().stage(), Stage::onBreak) << name.toStdString();
            EXPECT_EQ(rig.b().act(), lockoutAct()) << name.toStdString();
            EXPECT_EQ(rig.b().activeBreakMin(), 30) << name.toStdString();
        } else {
            EXPECT_EQ(rig.b().stage(), stage) << name.toStdString();
            EXPECT_EQ(rig.b().act(), act) << name.toStdString();
        }
    }
}

TEST(AiLockout, ThirtyMinutesAtTenEndAtHalfPastWithNoEventRecordOrRelayBreak) {
    DayRig rig(berlin(2026, 12, 14, 10, 0));
    rig.startClassicBlock();
    ASSERT_EQ(rig.b().stage(), Stage::working);
    ASSERT_TRUE(rig.b().openWork());
    rig.panel.show("agents", "stare", 20);
    rig.b().setMicrowaveWarningLeft(20);
    rig.relay.mailboxLockout = RelayClient::Lockout{lockoutAct(), 30};
    const int breakEvents = int(rig.ding.calls.count("breakEvent"));
    rig.app->syncNow();

    EXPECT_EQ(rig.b().stage(), Stage::onBreak);
    EXPECT_EQ(rig.b().endAt(), berlin(2026, 12, 14, 10, 30));
    EXPECT_TRUE(rig.overlay.up);
    EXPECT_FALSE(rig.b().openWork()) << "the work session is closed";
    EXPECT_FALSE(rig.b().microwaveWarningLeft());
    EXPECT_FALSE(rig.panel.visible);
    EXPECT_TRUE(rig.b().napGuard()) << "the break's timer is kept awake";
    EXPECT_EQ(rig.ding.calls.count("breakEvent"), breakEvents);
    EXPECT_EQ(rig.relay.count("recordBreakStarted"), 0);
    EXPECT_EQ(rig.defaults.string("stage").value, "onBreak") << "persisted";

    // With the one-second program minute: 30 seconds.
    DayRig fast(berlin(2026, 12, 14, 10, 0));
    fast.classic();
    fast.morningDone();
    fast.start({}, true, 1.0);
    fast.app->startWork();
    fast.relay.mailboxLockout = RelayClient::Lockout{lockoutAct(), 30};
    fast.app->syncNow();
    EXPECT_EQ(fast.b().endAt(), berlin(2026, 12, 14, 10, 0, 30));
}

TEST(AiLockout, ItsCheckInAndEarlyEndLeaveAnOlderOpenRecordAlone) {
    for (const bool early : {false, true}) {
        DayRig rig(berlin(2026, 12, 14, 10, 0));
        rig.classic();
        rig.morningDone();
        // An open record left from before (the night's rollover, say).
        Done old{"walk", "outdoors", berlin(2026, 12, 14, 5, 0), {}, {}, {}, {}, {}};
        rig.start();
        rig.b().setHistory({old});
        rig.app->startWork();
        rig.relay.mailboxLockout = RelayClient::Lockout{lockoutAct(), 10};
        rig.app->syncNow();
        rig.relay.mailboxLockout.reset();
        ASSERT_EQ(rig.b().stage(), Stage::onBreak);
        rig.run(5 * 60);
        if (early) rig.app->finishEarly();
        rig.run(early ? 1 : 6 * 60);
        ASSERT_EQ(rig.b().stage(), Stage::breakDone) << early;
        rig.app->finishBreak(true);
        EXPECT_EQ(rig.b().history(), QList<Done>{old}) << "early " << early;
        EXPECT_EQ(rig.relay.count("recordBreakFinished"), 1);
    }
}

TEST(AiLinks, OpenedLinksByStage) {
    struct Case {
        QString link;
        bool applies;  // the fake relay client takes it as a sync link
        bool wantWheelOverWork;
        bool wantLockout;  // in every stage
    };
    const QList<Case> cases{
        {"wrenfield://spin", false, true, false},
        {"wrenfield://Spin", false, false, false},  // the spin host is compared as written
        {"WRENFIELD://spin?x=1", false, true, false},
        {"wrenfield://@spin", false, true, false},     // an empty user part before the host
        {"wrenfield:///x@spin", false, false, false},  // no host: the "@" is in the path
        {"wrenfield://sync?p=e30", true, false, true},
        {"https://spin", false, false, false},
    };
    for (const Case &c : cases) {
        for (const Stage stage : kAllStages) {
            DayRig rig(berlin(2026, 12, 14, 10, 0));
            putInto(rig, stage);
            if (c.applies) rig.relay.linkResult = RelayClient::LinkResult{RelayClient::Lockout{lockoutAct(), 12}, "x"};
            const int wheels = rig.relay.count("wheelActivities");
            rig.app->openURLs({c.link});
            const std::string what = (c.link + " in " + rawValue(stage)).toStdString();
            if (c.link.startsWith("https")) {
                EXPECT_EQ(rig.relay.count("link"), 0) << what;
                continue;
            }
            Stage want = stage;
            if (isWork(stage) && c.wantWheelOverWork) want = Stage::choosing;
            if (c.wantLockout) want = Stage::onBreak;
            EXPECT_EQ(rig.b().stage(), want) << what;
            if (c.applies) {
                EXPECT_GT(rig.relay.count("wheelActivities"), wheels) << "the deck applies in any stage: " << what;
            }
            if (c.wantLockout) {
                EXPECT_EQ(rig.b().act(), lockoutAct()) << what;
                EXPECT_EQ(rig.b().activeBreakMin(), 12) << what;
                EXPECT_EQ(rig.b().endAt(), berlin(2026, 12, 14, 10, 12)) << what;
                EXPECT_TRUE(rig.overlay.up) << what;
                EXPECT_EQ(rig.defaults.string("stage").value, "onBreak") << "persisted: " << what;
            }
        }
    }
}

// A link's lockout over a running wheel, break or check-in: what ran is
// replaced at once (the break's dings and their line go), and the break keeps
// its record as it stood, at the lockout's start and after its check-in: no
// outcome, minutes or note is written into the history, the room claim or the
// relay's record.
TEST(AiLinks, ALockoutReplacesTheWheelOrABreakAndLeavesTheBreaksRecordAsItWas) {
    struct Case {
        const char *name;
        std::function<void(DayRig &)> into;
    };
    const Case cases[] = {
        {"the wheel, turning",
         [](DayRig &rig) {
             rig.app->breakNow();
             rig.run(1);
             ASSERT_TRUE(rig.b().spinning());
         }},
        {"the wheel, landed",
         [](DayRig &rig) {
             rig.app->breakNow();
             rig.run(6);
             ASSERT_TRUE(rig.b().act());
         }},
        {"a break",
         [](DayRig &rig) {
             rig.app->breakNow();
             rig.run(6);
             rig.app->goBreak();
             rig.ding.answerReminders();
             ASSERT_EQ(rig.b().stage(), Stage::onBreak);
         }},
        {"a break's check-in, a note being written",
         [](DayRig &rig) {
             rig.app->breakNow();
             rig.run(6);
             rig.app->goBreak();
             rig.ding.answerReminders();
             rig.run(rig.b().activeBreakMin().value_or(rig.b().breakMin()) * 60 + 1);
             ASSERT_EQ(rig.b().stage(), Stage::breakDone);
             rig.b().setNote("half a sentence");
             rig.b().setMess(2);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig(berlin(2026, 12, 14, 10, 0));
        rig.startClassicBlock();
        c.into(rig);
        if (HasFatalFailure()) return;
        const bool inBreak = rig.b().stage() != Stage::choosing;
        if (inBreak) {
            // As the relay client marks the break it records, and a room the break claimed.
            rig.relay.activeID = "wf-break";
            rig.b().setHouseEventID("room-claim");
        }
        const QList<Done> history = rig.b().history();
        ASSERT_EQ(history.size(), inBreak ? 1 : 0);
        const int settled = int(rig.ding.calls.count("settleRoom"));
        const std::optional<QString> endDing = rig.b().reminderID();
        ASSERT_EQ(endDing.has_value(), inBreak);
        ASSERT_EQ(rig.b().dingNote().isEmpty(), !inBreak);

        rig.relay.linkResult = RelayClient::LinkResult{RelayClient::Lockout{lockoutAct(), 12}, "x"};
        rig.app->openURLs({"wrenfield://sync?p=e30"});
        rig.relay.linkResult.reset();
        const QDateTime lockedAt = rig.now();
        EXPECT_EQ(rig.b().stage(), Stage::onBreak);
        EXPECT_EQ(rig.b().act(), lockoutAct());
        EXPECT_EQ(rig.b().endAt(), lockedAt.addSecs(12 * 60));
        EXPECT_EQ(rig.b().history(), history) << "the lockout wrote into the record";
        EXPECT_FALSE(rig.relay.activeID) << "the relay's record would take the lockout's outcome";
        EXPECT_FALSE(rig.b().houseEventID()) << "the room claim would be settled with the lockout's outcome";
        // The break's end ding goes, and with it the line that told of it.
        if (endDing) EXPECT_FALSE(rig.ding.reminders.contains(*endDing));
        EXPECT_TRUE(rig.b().dingNote().isEmpty())
            << "the lockout shows the replaced break's ding line: " << rig.b().dingNote().toStdString();
        // The break's calendar event ends where the break did (an event lasts a
        // minute at least), and stays so when the lockout is made longer.
        auto breakEventsEndBy = [&rig](const QDateTime &at) {
            for (const auto &e : rig.ding.events)
                if (e.calendar == "break" && e.end > qMax(at, e.start.addSecs(60))) return false;
            return true;
        };
        EXPECT_TRUE(breakEventsEndBy(lockedAt));
        EXPECT_FALSE(rig.b().eventID());
        rig.app->extendBreak();
        rig.ding.answerReminders();
        EXPECT_EQ(rig.b().endAt(), lockedAt.addSecs(22 * 60));
        EXPECT_TRUE(breakEventsEndBy(lockedAt)) << "making the lockout longer moved the replaced break's event";

        // A wheel still turning lands on nothing: the lockout stays.
        rig.run(6);
        EXPECT_EQ(rig.b().stage(), Stage::onBreak);
        EXPECT_EQ(rig.b().act(), lockoutAct());
        EXPECT_FALSE(rig.b().spinning());

        rig.run(22 * 60);
        ASSERT_EQ(rig.b().stage(), Stage::breakDone);
        rig.app->finishBreak(true);
        EXPECT_TRUE(rig.ding.reminders.isEmpty()) << "a reminder of the break or the lockout was left in the list";
        EXPECT_EQ(rig.b().history(), history) << "the lockout's check-in wrote into the record";
        EXPECT_EQ(rig.ding.calls.count("settleRoom"), settled);
        ASSERT_FALSE(rig.relay.finished.isEmpty());
        EXPECT_EQ(rig.relay.finished.last().note, std::nullopt) << "the replaced check-in's note was carried over";
        EXPECT_EQ(rig.relay.finished.last().mess, std::nullopt);
    }
}

TEST(AiLinks, ALinkOver64KiBIsIgnored) {
    DayRig rig;
    rig.startClassicBlock();
    const QString head = "wrenfield://sync?p=";
    rig.app->openURLs({head + QString(64 * 1024 + 1 - head.size(), 'A')});
    EXPECT_EQ(rig.relay.count("link"), 0);
    rig.app->openURLs({head + QString(64 * 1024 - head.size(), 'A')});
    EXPECT_EQ(rig.relay.count("link"), 1);
}

}  // namespace
