/*
 * Drives the stare state machine with hand-picked times, agent states and key counts and checks
 * what it decides: idle, a warning with a countdown, or a break. Times are offsets from one fixed
 * instant, so no test waits or reads the real clock. An unbroken stare is measured from the
 * machine's anchor: a warning from 90 s, a break at 120 s. Key presses go in through recordKeyDown
 * and share state with evaluate, since five within a minute drop the anchor. A last table checks
 * which application ids count as watched.
 */
#include "agents/stare/microwave_state_machine.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1765526400, Qt::UTC);

// Half seconds are exact in a double and whole in milliseconds, so the sweep below can compare
// stare times for equality without drift.
QDateTime at(double seconds) { return t0.addMSecs(qint64(seconds * 1000)); }

AgentRunwayState cooking(qint64 runway = 25) {
    return AgentRunwayState(AgentStatus::cooking, {"claude"}, runway, QString("Claude Code running"), t0);
}

// Every condition for a stare is met here except the ones the machine keeps itself, the anchor and
// the recent keys, so a test that calls this varies just time, runway and typing.
MicrowaveDecision watch(MicrowaveStateMachine &m, double s, const AgentRunwayState &state = cooking()) {
    return m.evaluate(at(s), WorkMode::elastic, true, false, state, true);
}

// The first call finds no anchor and sets one, so the stare equals s from then on. The break
// clears the anchor, which is why the call at 120.5 reads 0 and the one at 121.0 reads 0.5 instead
// of 121.
TEST(StareMachine, HalfSecondSweepWarnsThenTriggersThenStartsOver) {
    MicrowaveStateMachine m;
    double s = 0;
    for (; s < 90.0; s += 0.5) {
        const MicrowaveDecision d = watch(m, s, cooking(33));
        ASSERT_EQ(d, MicrowaveDecision::idle(0, s)) << "at " << s;
    }
    EXPECT_EQ(watch(m, 90.0, cooking(33)),
              MicrowaveDecision::warning(30, "Watching the microwave · 30s",
                                         "The agents have it. Type a steer or step into a break.", 90.0));
    qint64 last = 30;
    for (s = 90.5; s < 120.0; s += 0.5) {
        const MicrowaveDecision d = watch(m, s, cooking(33));
        ASSERT_TRUE(d.isWarning()) << "at " << s;
        // Half-second steps may repeat a number, so the countdown has to be non-increasing, not
        // strictly falling.
        ASSERT_LE(d.secondsLeft, last);
        ASSERT_GE(d.secondsLeft, 1);
        ASSERT_EQ(d.headline, QStringLiteral("Watching the microwave · %1s").arg(d.secondsLeft));
        last = d.secondsLeft;
    }
    // Going back to 119.0 after the loop reached 119.5 is fine: the stare is the distance from the
    // anchor, not a sum over calls.
    EXPECT_EQ(watch(m, 119.0, cooking(33)).secondsLeft, 1);
    EXPECT_EQ(watch(m, 119.5, cooking(33)).secondsLeft, 1);
    EXPECT_EQ(watch(m, 120.0, cooking(33)), MicrowaveDecision::triggerBreak(33, 120.0));
    EXPECT_FALSE(m.stareAnchor);
    EXPECT_EQ(watch(m, 120.5), MicrowaveDecision::idle(0, 0));
    EXPECT_EQ(watch(m, 121.0), MicrowaveDecision::idle(0, 0.5));
}

// With 0.4 s left, at 119.6, the panel still says 1: the remainder is rounded up, and zero is left
// to the break itself.
TEST(StareMachine, CountdownNeverReadsZero) {
    MicrowaveStateMachine m(at(0));
    EXPECT_EQ(watch(m, 119.6).secondsLeft, 1);
    EXPECT_EQ(watch(m, 119.999).secondsLeft, 1);
}

// Passing at(0) to the constructor plants the anchor, so a single call at 120 s is enough to
// trigger. A runway of 3 or even -5 gives 10 minutes, 90 gives 45, and both bounds map to
// themselves.
TEST(StareMachine, BreakLengthIsTheRunwayClampedToTenThroughFortyFive) {
    const std::pair<qint64, qint64> cases[] = {{3, 10}, {10, 10}, {25, 25}, {45, 45}, {90, 45}, {-5, 10}};
    for (auto [runway, minutes] : cases) {
        MicrowaveStateMachine m(at(0));
        EXPECT_EQ(watch(m, 120, cooking(runway)), MicrowaveDecision::triggerBreak(minutes, 120)) << runway;
    }
}

// Each row spoils one condition and leaves the others as a stare needs them. At 100 s an intact
// stare would already be warning, so idle with a stare of 0 shows that this one condition was
// enough to reset it.
TEST(StareMachine, ResetsClearTheStare) {
    struct Case {
        const char *name;
        WorkMode mode;
        bool eligible, meeting, watching;
        AgentStatus status;
    };
    const Case cases[] = {
        {"classic mode", WorkMode::classic, true, false, true, AgentStatus::cooking},
        {"stage not eligible", WorkMode::elastic, false, false, true, AgentStatus::cooking},
        {"in a meeting", WorkMode::elastic, true, true, true, AgentStatus::cooking},
        {"agent waits for the user", WorkMode::elastic, true, false, true, AgentStatus::needsHuman},
        {"agents idle", WorkMode::elastic, true, false, true, AgentStatus::idle},
        {"no watched app in front", WorkMode::elastic, true, false, false, AgentStatus::cooking},
    };
    for (const Case &c : cases) {
        MicrowaveStateMachine m(at(0));
        const AgentRunwayState state(c.status, {}, 25, std::nullopt, t0);
        EXPECT_EQ(m.evaluate(at(100), c.mode, c.eligible, c.meeting, state, c.watching), MicrowaveDecision::idle(0, 0))
            << c.name;
        EXPECT_FALSE(m.stareAnchor) << c.name;
        // The next watching call starts from zero again.
        EXPECT_EQ(watch(m, 101), MicrowaveDecision::idle(0, 0)) << c.name;
    }
}

// The stare and the typing history are separate: dropping the anchor must not forget recent keys,
// or a user who has just typed would look inactive.
TEST(StareMachine, ResetStareKeepsTheKeyBuckets) {
    MicrowaveStateMachine m(at(0));
    m.recordKeyDown(2, at(1));
    m.resetStare();
    EXPECT_FALSE(m.stareAnchor);
    EXPECT_EQ(m.keystrokesPerMinute(at(2)), 2);
}

// The threshold is tested on the sum over the last minute. Four presses at 10 s leave the stare
// running, and one more at 40 s makes five, which clears the anchor inside recordKeyDown without
// waiting for the next evaluation. Five presses in one call count the same.
TEST(StareMachine, FiveKeysInAMinuteEndTheStareAtOnceFourDoNot) {
    MicrowaveStateMachine m(at(0));
    m.recordKeyDown(4, at(10));
    EXPECT_TRUE(m.stareAnchor);
    EXPECT_EQ(watch(m, 30), MicrowaveDecision::idle(4, 30));

    m.recordKeyDown(1, at(40));  // five within the minute, between two evaluations
    EXPECT_FALSE(m.stareAnchor);
    EXPECT_EQ(watch(m, 41), MicrowaveDecision::idle(5, 0));

    MicrowaveStateMachine burst(at(0));
    burst.recordKeyDown(5, at(1));
    EXPECT_FALSE(burst.stareAnchor);
}

// The minute includes its far end: presses at 0 s still count at 60 s and are gone at 60.5 s.
// Asking for the rate also prunes, which is why the bucket list is empty afterwards.
TEST(StareMachine, KeyBucketsLiveExactlyOneMinute) {
    MicrowaveStateMachine m;
    m.recordKeyDown(3, at(0));
    m.recordKeyDown(0, at(0.5));  // a zero count only prunes
    EXPECT_EQ(m.keyBuckets.size(), 1);
    EXPECT_EQ(m.keystrokesPerMinute(at(60)), 3);
    EXPECT_EQ(m.keystrokesPerMinute(at(60.5)), 0);
    EXPECT_TRUE(m.keyBuckets.isEmpty());

    // Typing that slides out of the minute lets a stare start again.
    MicrowaveStateMachine typed;
    // Six keys at 0 s block the stare at 30 s. By 61 s they have expired, so that call sets the
    // anchor, and 62 s reads 1 rather than 62.
    typed.recordKeyDown(6, at(0));
    EXPECT_EQ(watch(typed, 30), MicrowaveDecision::idle(6, 0));
    EXPECT_EQ(watch(typed, 61), MicrowaveDecision::idle(0, 0));
    EXPECT_EQ(watch(typed, 62), MicrowaveDecision::idle(0, 1));
}

// The anchor lies 50 s ahead of the evaluated time; the stare must come out as 0, not -50.
TEST(StareMachine, ClockGoingBackCountsAsNoStare) {
    MicrowaveStateMachine m(at(100));
    EXPECT_EQ(watch(m, 50), MicrowaveDecision::idle(0, 0));
}

// Matching ignores case and can find a name inside a longer id, as in MyCuRsOrTool. Short names
// need more care: "Code" is watched while "codeblocks" is not, so a plain substring or prefix test
// on it would break the table. An empty or absent id is not watched.
TEST(WatchedApps, TerminalsEditorsAgentAppsAndBrowsersOnBothPlatforms) {
    const std::pair<std::optional<QString>, bool> cases[] = {
        {QString("com.apple.Terminal"), true},
        {QString("com.todesktop.230313mzl4w4u92"), true},
        {QString("net.kovidgoyal.kitty"), true},
        {QString("com.mitchellh.ghostty"), true},
        {QString("com.jetbrains.intellij"), true},
        {QString("org.example.MyCuRsOrTool"), true},
        {QString("com.apple.mail"), false},
        // Linux: WM_CLASS classes and executable names
        {QString("Gnome-terminal"), true},
        {QString("konsole"), true},
        {QString("Alacritty"), true},
        {QString("org.wezfurlong.wezterm"), true},
        {QString("XTerm"), true},
        {QString("foot"), true},
        {QString("Code"), true},
        {QString("jetbrains-pycharm"), true},
        {QString("firefox"), true},
        {QString("Google-chrome"), true},
        {QString("Brave-browser"), true},
        {QString("thunderbird"), false},
        {QString("libreoffice-writer"), false},
        {QString("codeblocks"), false},
        {QString(""), false},
        {std::nullopt, false},
    };
    for (const auto &[id, watched] : cases)
        EXPECT_EQ(MicrowaveStateMachine::isWatchedApp(id), watched) << (id ? qPrintable(*id) : "(none)");
}

}  // namespace
