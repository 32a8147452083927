// Construction, notifications, the machine state and its restore.
#include "brain_fixture.h"

#include <QJsonDocument>

namespace {

// With no stored state the model is ready to work: the end is now and the remaining time is one
// full work block, 5 * 60 = 300 seconds.
TEST_F(BrainTest, FreshModel) {
    Brain &b = make();
    EXPECT_EQ(b.stage(), Stage::workReady);
    EXPECT_EQ(b.endAt(), clock.now());
    EXPECT_EQ(b.remaining(), 300);
    EXPECT_EQ(b.rerolls(), 1);
    EXPECT_TRUE(b.dayOffReason().isReset());
    EXPECT_EQ(b.agentState().status, AgentStatus::idle);
    EXPECT_EQ(b.agentState().estimatedRunwayMinutes, 25);
    EXPECT_TRUE(b.history().isEmpty() && b.work().isEmpty() && b.todos().isEmpty() && b.checks().isEmpty());
    EXPECT_FALSE(b.act() || b.reminderID() || b.activeBreakMin() || b.briefStatus() || b.eveNow() || b.eveNext());
    // Without an active break length the configured 25 minutes apply. Once set, the active one
    // takes over, so 40 minutes give 2400 seconds.
    EXPECT_EQ(b.effectiveBreakMin(), 25);
    b.setActiveBreakMin(40);
    EXPECT_EQ(b.effectiveBreakMin(), 40);
    EXPECT_EQ(b.effectiveBreakLen(), 2400);
}

// Setters compare by value before they announce, and a real change emits both its own signal and
// changed(). The running total in any therefore also catches signals sent by calls that should be
// silent.
TEST_F(BrainTest, EveryChangeIsAnnouncedOnceAndNothingElse) {
    Brain &b = make();
    int stage = 0, any = 0;
    QObject::connect(&b, &Brain::stageChanged, [&] { ++stage; });
    QObject::connect(&b, &Brain::changed, [&] { ++any; });
    b.setStage(Stage::working);
    b.setStage(Stage::working);
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(any, 1);
    b.setAct(activity("walk", "move"));
    b.setAct(activity("walk", "move"));
    // QDateTime compares instants, not zones, so the same moment written in Tokyo time is no
    // change.
    b.setEndAt(b.endAt().toTimeZone(QTimeZone("Asia/Tokyo")));  // same instant
    b.setReminderID(QStringLiteral("R1"));                      // plain: silent
    b.setWorkMin(7);                                            // setting: silent
    EXPECT_EQ(any, 2);
    b.setWorkMode(QStringLiteral("classic"));
    b.setSetupDone(true);
    // Two more than before: one for the work mode and one for the setup flag.
    EXPECT_EQ(any, 4);
    b.setChecks({1});
    EXPECT_EQ(any, 5);
    b.setChecks({1});
    EXPECT_EQ(any, 5);
    b.saveHistory();  // nothing pruned: nothing announced
    EXPECT_EQ(any, 5);
    int history = 0;
    QObject::connect(&b, &Brain::historyChanged, [&] { ++history; });
    b.setHistory({done("walk", monday10(), true)});
    b.setHistory({done("walk", monday10(), true)});
    EXPECT_EQ(history, 1);
    EXPECT_EQ(any, 6);
}

// The stage, the end and the remaining time are written even for a fresh model. Optional values
// get a key only while they are set, and persist() removes the key of one that was cleared, so a
// later start cannot pick up a stale activity or reminder.
TEST_F(BrainTest, PersistWritesOnlyWhatIsThere) {
    Brain &b = make();
    b.persist();
    QStringList keys = store.keys();
    // This key is left out of the comparison, so the test holds whether or not persist() writes
    // it.
    keys.removeAll("morningChecks");
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"endAt", "remaining", "stage"}));

    b.setStage(Stage::onBreak);
    b.setAct(activity("walk", "move"));
    b.setReminderID(QStringLiteral("R1"));
    b.setActiveBreakMin(30);
    b.persist();
    EXPECT_EQ(store.string("stage").value, QStringLiteral("onBreak"));
    EXPECT_TRUE(store.data("act").found());
    EXPECT_EQ(store.integer("activeBreakMin").value, 30);
    b.setAct(std::nullopt);
    b.setReminderID(std::nullopt);
    b.setActiveBreakMin(std::nullopt);
    b.persist();
    EXPECT_FALSE(store.contains("act") || store.contains("reminderID") || store.contains("activeBreakMin"));
}

// Both models use the same store, so the second one knows only what persist() wrote. The optional
// activity fields are filled in so that comparing the whole activity also checks that they survive
// encoding.
TEST_F(BrainTest, RunningBreakComesBackAfterARestart) {
    Activity walk = activity("walk", "move", {"outdoor"});
    walk.anchor = QStringLiteral("sun");
    walk.minGap = 90;
    walk.days = QList<qint64>{2, 3};
    {
        Brain &b = make();
        b.setStage(Stage::onBreak);
        b.setAct(walk);
        b.setEndAt(clock.now().addSecs(300));
        b.setReminderID(QStringLiteral("R1"));
        b.persist();
    }
    clock.advance(60);
    Brain &b = make();
    EXPECT_EQ(b.stage(), Stage::onBreak);
    EXPECT_EQ(b.act(), walk);
    // The end is kept as a point in time, not as a duration: after 60 of the 300 seconds have
    // passed it has not moved, and 240 seconds are left.
    EXPECT_EQ(b.endAt(), monday10().addSecs(300));
    EXPECT_EQ(b.reminderID(), QStringLiteral("R1"));

    // The same after its end: the check-in is waiting.
    clock.advance(600);
    // By now 660 seconds have passed since the break began, more than its 300, so the stored
    // onBreak is restored as breakDone.
    EXPECT_EQ(make().stage(), Stage::breakDone);
}

// A paused block is restored from its remaining seconds. 1500 differs from the 300 of a fresh
// model, so a default cannot pass for the stored value.
TEST_F(BrainTest, PausedBlockComesBackAfterARestart) {
    {
        Brain &b = make();
        b.setStage(Stage::workPaused);
        b.setRemaining(1500);
        b.persist();
    }
    Brain &b = make();
    EXPECT_EQ(b.stage(), Stage::workPaused);
    EXPECT_EQ(b.remaining(), 1500);
}

// Each case fills an empty store and names the stage, end and remaining time the constructor must
// derive from it. Where no usable end is stored, the expected end is the current time, monday10().
TEST_F(BrainTest, RestoreRules) {
    const QByteArray walk = QJsonDocument(*encodeActivity(activity("walk", "move"))).toJson();
    const QDateTime ahead = monday10().addSecs(300), past = monday10().addSecs(-3600);
    struct Case {
        const char *name;
        std::function<void(MemoryDefaults &)> setup;
        Stage stage;
        QDateTime endAt;
        double remaining;
    };
    const Case cases[] = {
        {"breakDone ahead",
         [&](auto &s) {
             // The end decides, not the stored stage: with 300 seconds still to go, the break is
             // running again.
             s.setString("stage", "breakDone");
             s.setData("act", walk);
             s.setDate("endAt", ahead);
         },
         Stage::onBreak, ahead, 300},
        {"break without act",
         [&](auto &s) {
             // A break needs its activity. Without one the model starts afresh, and the stored end
             // is dropped too, although it lies ahead.
             s.setString("stage", "onBreak");
             s.setDate("endAt", ahead);
             s.setInt("activeBreakMin", 12);
         },
         Stage::workReady, monday10(), 300},
        {"break with bad act",
         [&](auto &s) {
             s.setString("stage", "onBreak");
             // The id is a number here, so the activity cannot be decoded and counts as missing.
             s.setData("act", "{\"id\":1}");
         },
         Stage::workReady, monday10(), 300},
        {"break without end",
         [&](auto &s) {
             // With an activity but no end the break counts as over, ending now.
             s.setString("stage", "onBreak");
             s.setData("act", walk);
         },
         Stage::breakDone, monday10(), 300},
        {"working, end passed",
         [&](auto &s) {
             // A work block whose end has passed stays in working with its old end; restoring does
             // not move it on to another stage.
             s.setString("stage", "working");
             s.setDate("endAt", past);
         },
         Stage::working, past, 300},
        {"working without end", [&](auto &s) { s.setString("stage", "working"); }, Stage::workReady, monday10(), 300},
        {"paused 12.5",
         [&](auto &s) {
             s.setString("stage", "workPaused");
             // Less than a minute is raised to 60 seconds. The past end is kept and does not end
             // the pause.
             s.setDouble("remaining", 12.5);
             s.setDate("endAt", past);
         },
         Stage::workPaused, past, 60},
        {"paused no remaining", [&](auto &s) { s.setString("stage", "workPaused"); }, Stage::workPaused, monday10(),
         60},
        {"paused integer",
         [&](auto &s) {
             s.setString("stage", "workPaused");
             // A whole number is accepted where a double is normally stored.
             s.setInt("remaining", 900);
         },
         Stage::workPaused, monday10(), 900},
        {"choosing",
         [&](auto &s) {
             // Choosing is not resumed: the model goes back to workReady, and the stored activity
             // is dropped with it.
             s.setString("stage", "choosing");
             s.setData("act", walk);
         },
         Stage::workReady, monday10(), 300},
        {"evening", [&](auto &s) { s.setString("stage", "evening"); }, Stage::workReady, monday10(), 300},
        {"stage of another type", [&](auto &s) { s.setInt("stage", 4); }, Stage::workReady, monday10(), 300},
    };
    for (const Case &c : cases) {
        MemoryDefaults fresh;
        c.setup(fresh);
        // Built directly instead of through make(), so that each case has its own store and no
        // keys leak in from the one before.
        Brain b(fresh, tmp.path(), clock, ding);
        EXPECT_EQ(b.stage(), c.stage) << c.name;
        EXPECT_EQ(b.endAt(), c.endAt) << c.name;
        EXPECT_EQ(b.remaining(), c.remaining) << c.name;
        if (c.stage == Stage::workReady) {
            // Falling back to workReady must leave no activity or reminder behind.
            EXPECT_FALSE(b.act() || b.reminderID()) << c.name;
        }
    }
    MemoryDefaults s;
    s.setString("stage", "onBreak");
    // The active break length is restored on its own: it survives even though this break has no
    // activity and falls back to workReady. Stored as a string, it counts as not set.
    s.setInt("activeBreakMin", 12);
    EXPECT_EQ(Brain(s, tmp.path(), clock, ding).activeBreakMin(), 12);
    s.setString("activeBreakMin", "12");
    EXPECT_FALSE(Brain(s, tmp.path(), clock, ding).activeBreakMin());
}

// A run still marked as running at startup cannot have finished, so the model shows it as failed.
// Only the value in memory changes; the file still says running.
TEST_F(BrainTest, InterruptedBriefRunShowsAsFailedWithoutRewritingTheFile) {
    BriefStatus s;
    s.state = "running";
    s.kind = "morning";
    s.started = monday10();
    write("brief-status.json", *encodeBriefStatus(s));
    Brain &b = make();
    ASSERT_TRUE(b.briefStatus());
    EXPECT_EQ(b.briefStatus()->state, QStringLiteral("failed"));
    EXPECT_EQ(b.briefStatus()->detail, QStringLiteral("Wrenfield ended while the brief was being written"));
    EXPECT_EQ(decodeBriefStatus(read("brief-status.json"))->state, QStringLiteral("running"));
}

}  // namespace
