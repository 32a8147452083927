// The stage card's headline, subtitle, elastic line and ring fill.

#include "workspace/workspace_texts.h"

#include "tests/screens/screen_fixture.h"

#include <gtest/gtest.h>

using namespace StageTexts;

namespace {

// Checks the stage card's wording and ring fill as functions of a StageFacts value. Most checks
// are table rows: a base with a 25-minute block and a 15-minute break, both in seconds, is changed
// in the few fields the row is about and handed to the function, with no window or model. Fields a
// row leaves alone keep the struct's defaults, so the row shows which of them decide the result.
// The last test covers the other half, how those facts are read from a live day model.
StageFacts facts(Stage stage, bool elastic = false) {
    StageFacts f;
    f.stage = stage;
    f.elastic = elastic;
    f.workLen = 25 * 60;
    f.breakLen = 15 * 60;
    return f;
}

// Takes the facts by value and returns the changed copy, so a shared base such as settledElastic
// stays as it is and calls can be nested.
StageFacts with(StageFacts f, const std::function<void(StageFacts &)> &change) {
    change(f);
    return f;
}

// The name is printed when the row fails, since the loops compare many rows in one statement.
struct TextCase {
    const char *name;
    StageFacts facts;
    QString expected;
};

// Elastic and ready, with the morning check-in done. Without that last flag the headline stays at
// "READY TO WORK", even with a warning running.
const StageFacts settledElastic = with(facts(Stage::workReady, true), [](StageFacts &f) { f.morningSettled = true; });

}  // namespace

// Several rows also set a field that must lose, which is what proves the order. For a ready
// elastic day it is: lock, open morning, warning, cooking agents, and "STEERING FREELY" for the
// rest. A new row that sets only the winning field would not catch a swapped order.
TEST(StageTexts, HeadlineTakesTheFirstMatchingRowOfItsStage) {
    const std::vector<TextCase> cases = {
        {"reset lock wins over classic", with(facts(Stage::workReady), [](auto &f) { f.lock = DayLock::reset(); }),
         "RESET DAY"},
        {"capacity lock", with(facts(Stage::workReady), [](auto &f) { f.lock = DayLock::capacity(14); }),
         "DONE FOR TODAY"},
        {"evening lock, elastic",
         with(settledElastic,
              [](auto &f) {
                  // On this settled base the warning alone would give "MICROWAVE GUARD"; the lock
                  // has to win over it.
                  f.lock = DayLock::evening();
                  f.warning = 12;
              }),
         "DONE FOR TODAY"},
        {"classic ready", with(facts(Stage::workReady), [](auto &f) { f.warning = 12; }), "READY TO WORK"},
        {"elastic, morning open", with(facts(Stage::workReady, true), [](auto &f) { f.warning = 12; }),
         "READY TO WORK"},
        {"elastic warning",
         with(settledElastic,
              [](auto &f) {
                  // Cooking alone gives "AGENTS RUNNING", so this row shows that the warning is
                  // looked at first.
                  f.warning = 12;
                  f.agent = AgentStatus::cooking;
              }),
         "MICROWAVE GUARD"},
        {"elastic cooking", with(settledElastic, [](auto &f) { f.agent = AgentStatus::cooking; }), "AGENTS RUNNING"},
        {"elastic needs human", with(settledElastic, [](auto &f) { f.agent = AgentStatus::needsHuman; }),
         "STEERING FREELY"},
        {"elastic idle", settledElastic, "STEERING FREELY"},
        {"working, elastic warning", with(facts(Stage::working, true), [](auto &f) { f.warning = 3; }),
         "MICROWAVE GUARD"},
        {"working, elastic cooking", with(facts(Stage::working, true), [](auto &f) { f.agent = AgentStatus::cooking; }),
         "AGENTS RUNNING"},
        {"working, classic ignores agents",
         with(facts(Stage::working),
              [](auto &f) {
                  // The same two fields would change the headline of an elastic day; on a classic
                  // one neither counts.
                  f.warning = 3;
                  f.agent = AgentStatus::cooking;
              }),
         "IN FOCUS"},
        {"working, elastic idle", facts(Stage::working, true), "IN FOCUS"},
        {"paused", facts(Stage::workPaused), "PAUSED"},
        {"choosing", facts(Stage::choosing), "SPINNING BREAK"},
        {"break", facts(Stage::onBreak), "OFF-SCREEN BREAK"},
        {"break done", facts(Stage::breakDone), "WELCOME BACK"},
        {"morning", facts(Stage::morning), "MORNING RITUAL"},
        {"day off, reset", facts(Stage::dayOff), "RESET DAY"},
        {"day off, capacity", with(facts(Stage::dayOff), [](auto &f) { f.dayOffReason = DayLock::capacity(14); }),
         "EVENING"},
        {"day off, evening", with(facts(Stage::dayOff), [](auto &f) { f.dayOffReason = DayLock::evening(); }),
         "EVENING"},
        {"evening", facts(Stage::evening), "EVENING LOCK"},
    };
    for (const auto &c : cases) EXPECT_EQ(headline(c.facts), c.expected) << c.name;
}

// A working elastic day that is not snoozed shows the live countdown, here 9 seconds, in the same
// words as elasticSubline(). The morning count is singular only for one: "2 morning items", "1
// morning item", "0 morning items".
TEST(StageTexts, SubtitleTakesTheFirstMatchingRowOfItsStage) {
    const std::vector<TextCase> cases = {
        {"reset lock", with(facts(Stage::workReady), [](auto &f) { f.lock = DayLock::reset(); }),
         "Reset day — laptop stays closed unless needed."},
        {"capacity lock", with(facts(Stage::workReady), [](auto &f) { f.lock = DayLock::capacity(14); }),
         "Workday wrapped. Evening belongs offline."},
        {"classic ready", facts(Stage::workReady), "Short focused sprint, then a real break away from glass."},
        {"elastic, morning open", facts(Stage::workReady, true), "Complete your morning check-in to start."},
        {"elastic, settled", settledElastic, "Steer freely; Wrenfield steps in when agents cook solo."},
        {"working, classic", with(facts(Stage::working), [](auto &f) { f.warning = 9; }),
         "Focused work block in progress."},
        {"working, elastic snoozed",
         with(facts(Stage::working, true),
              [](auto &f) {
                  // Snoozing hides the countdown: the warning of 9 is still set, yet the plain
                  // focus line is shown.
                  f.snoozed = true;
                  f.warning = 9;
              }),
         "Focused work block in progress."},
        {"working, elastic", with(facts(Stage::working, true), [](auto &f) { f.warning = 9; }),
         "Idle while agents cook · break spins in 9s."},
        {"paused", facts(Stage::workPaused), "Timer paused — resume when ready."},
        {"choosing", facts(Stage::choosing), "Spinning your next real-world break…"},
        {"break with activity", with(facts(Stage::onBreak), [](auto &f) { f.activityName = QStringLiteral("Walk"); }),
         "Walk"},
        {"break without activity", facts(Stage::onBreak), "Stepping away from the screen."},
        {"break done", facts(Stage::breakDone), "Break timer finished — check in to continue."},
        {"morning, two left", with(facts(Stage::morning), [](auto &f) { f.checksLeft = 2; }),
         "2 morning items remaining."},
        {"morning, one left", with(facts(Stage::morning), [](auto &f) { f.checksLeft = 1; }),
         "1 morning item remaining."},
        {"morning, none left", facts(Stage::morning), "0 morning items remaining."},
        {"morning, away",
         with(facts(Stage::morning),
              [](auto &f) {
                  // Being away wins over the count, so the two open items are not mentioned.
                  f.away = true;
                  f.checksLeft = 2;
              }),
         "Laptop unlocked briefly — morning screen returns soon."},
        {"day off", facts(Stage::dayOff), "Step away from the glass and enjoy the rest of today."},
        {"evening", facts(Stage::evening), "Step away from the glass and enjoy the rest of today."},
    };
    for (const auto &c : cases) EXPECT_EQ(subtitle(c.facts), c.expected) << c.name;
}

// The order is warning first, then the agents' status. The stare time matters only while agents
// cook: below 5 seconds the line suggests going outside, and from 5.0 on it counts the seconds.
TEST(StageTexts, ElasticSublineReadsWarningThenAgents) {
    // Builds a cooking state for a given stare time in seconds. The time is cut and not rounded,
    // so 12.97 reads as 12s.
    const auto cooking = [](double stare) {
        return with(facts(Stage::working, true), [stare](auto &f) {
            f.agent = AgentStatus::cooking;
            f.stare = stare;
        });
    };
    const std::vector<TextCase> cases = {
        {"warning wins", with(cooking(40), [](auto &f) { f.warning = 17; }),
         "Idle while agents cook · break spins in 17s."},
        {"idle", facts(Stage::working, true), "Steer freely; Wrenfield steps in when agents cook solo."},
        {"cooking, stare 4.9", cooking(4.9), "Agents running autonomously — ideal window to step outside."},
        {"cooking, stare 5.0", cooking(5.0), "Hands off keyboard 5s · steer or take a break."},
        {"cooking, fraction dropped", cooking(12.97), "Hands off keyboard 12s · steer or take a break."},
        {"needs human", with(facts(Stage::working, true), [](auto &f) { f.agent = AgentStatus::needsHuman; }),
         "An agent is waiting on your input."},
    };
    for (const auto &c : cases) EXPECT_EQ(elasticSubline(c.facts), c.expected) << c.name;
}

// Timed stages show time left over length, held between a small floor and 1. For a block of 1500
// seconds, 750 left give 0.5, 2400 left would be 1.6 and give 1.0, and -10 gives the floor of
// 0.03. A warning that has run out and a pause with nothing left stop at 0.05 instead.
TEST(StageTexts, DialProgressFillsByStageAndClampsToItsFloor) {
    struct Case {
        const char *name;
        StageFacts facts;
        // Seconds left on the running clock, passed beside the facts. A paused block ignores it
        // and reads the saved "remaining" from the facts, so those rows pass 0.
        double left;
        double expected;
    };
    // An unsnoozed elastic block has no clock to show, so the fill follows the warning, then the
    // agents: 0.78 while they cook, 0.28 otherwise. A warning of 0 still counts as a warning and
    // gives 0.05, not the idle 0.28.
    const auto elasticWorking = [](AgentStatus a) {
        return with(facts(Stage::working, true), [a](auto &f) { f.agent = a; });
    };
    // The divisor is never below a minute: with a block of 25 seconds, 15 left give 15 / 60 = 0.25
    // and not 15 / 25 = 0.6. Snoozing brings the clock back, so 300 of 1500 seconds give 0.2
    // though agents cook.
    const std::vector<Case> cases = {
        {"classic block half gone", facts(Stage::working), 12 * 60 + 30, 0.5},
        {"classic block past its end", facts(Stage::working), -10, 0.03},
        {"classic block more left than its length", facts(Stage::working), 40 * 60, 1.0},
        {"snoozed elastic reads the clock",
         with(elasticWorking(AgentStatus::cooking), [](auto &f) { f.snoozed = true; }), 5 * 60, 0.2},
        {"one-second minutes divide by a minute", with(facts(Stage::working), [](auto &f) { f.workLen = 25; }), 15,
         0.25},
        {"elastic warning of 15s", with(elasticWorking(AgentStatus::idle), [](auto &f) { f.warning = 15; }), 0, 0.5},
        {"elastic warning run out", with(elasticWorking(AgentStatus::idle), [](auto &f) { f.warning = 0; }), 0, 0.05},
        {"elastic cooking", elasticWorking(AgentStatus::cooking), 0, 0.78},
        {"elastic idle", elasticWorking(AgentStatus::idle), 0, 0.28},
        {"elastic needs human", elasticWorking(AgentStatus::needsHuman), 0, 0.28},
        {"paused with more saved than a block", with(facts(Stage::workPaused), [](auto &f) { f.remaining = 3000; }), 0,
         1.0},
        {"paused half", with(facts(Stage::workPaused), [](auto &f) { f.remaining = 750; }), 0, 0.5},
        {"paused with nothing left", facts(Stage::workPaused), 0, 0.05},
        {"break 5 of 15 minutes gone", facts(Stage::onBreak), 10 * 60, 2.0 / 3.0},
        {"break over", facts(Stage::onBreak), -1, 0.03},
        {"other stage, classic", facts(Stage::choosing), 0, 1.0},
        {"other stage, elastic idle", facts(Stage::workReady, true), 0, 1.0},
        {"other stage, elastic cooking",
         with(facts(Stage::evening, true), [](auto &f) { f.agent = AgentStatus::cooking; }), 0, 0.78},
        {"other stage, classic cooking", with(facts(Stage::evening), [](auto &f) { f.agent = AgentStatus::cooking; }),
         0, 1.0},
    };
    // Compares with a tolerance of a few units in the last place, which fractions such as 2/3
    // need.
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(dialProgress(c.facts, c.left), c.expected) << c.name;
}

// Each setter gets a value of its own, so two facts read from each other's source would show up as
// a wrong number.
TEST(StageTexts, FactsReadTheDayModel) {
    ScreenFixture fx;
    Brain &b = fx.b();
    b.setStage(Stage::onBreak);
    Activity a = activity(QStringLiteral("walk"), QStringLiteral("outdoors"));
    a.name = QStringLiteral("Brisk walk");
    b.setAct(a);
    b.setMicrowaveWarningLeft(7);
    b.setStareSeconds(6.5);
    b.setRemaining(90);
    b.setWorkMode(QStringLiteral("elastic"));
    b.setActiveBreakMin(qint64(10));  // this break's length, not the setting's

    // The facts are a snapshot: later changes to the model do not reach them, which is why they
    // are read again after the lock is lifted below.
    const StageFacts f = StageFacts::of(b);
    EXPECT_EQ(f.stage, Stage::onBreak);
    EXPECT_TRUE(f.elastic);
    EXPECT_EQ(f.activityName, QStringLiteral("Brisk walk"));
    EXPECT_EQ(f.warning, 7);
    EXPECT_DOUBLE_EQ(f.stare, 6.5);
    EXPECT_DOUBLE_EQ(f.remaining, 90);
    // The block length is held against the model's own answer, while the break length is spelled
    // out: 10 minutes must arrive as 600 seconds.
    EXPECT_DOUBLE_EQ(f.workLen, b.workLen());
    EXPECT_DOUBLE_EQ(f.breakLen, 10 * 60);
    EXPECT_FALSE(f.morningSettled);
    // Lifting the lock is enough to count the morning as settled; no checklist item is ticked
    // here.
    b.setLockOff(true);
    EXPECT_TRUE(StageFacts::of(b).morningSettled);
}
