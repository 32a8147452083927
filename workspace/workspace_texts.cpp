/*
 * Copies what the stage card needs out of the day model into a StageFacts, then derives the
 * headline, subtitle and ring fill from that copy alone. Both of() and ofStage() start from
 * readings(); ofStage() adds the remaining facts only for stages that use them, so an unused fact
 * can't make two copies compare unequal. Within a stage the order of the tests decides which text
 * wins.
 */
#include "workspace/workspace_texts.h"

#include "model/brain.h"

#include <algorithm>
#include <cmath>

namespace StageTexts {

namespace {
// The facts every stage may read.
StageFacts readings(const Brain &b) {
    StageFacts f;
    f.stage = b.stage();
    f.elastic = b.isElastic();
    f.snoozed = b.snoozed();
    f.warning = b.microwaveWarningLeft();
    f.agent = b.agentState().status;
    f.stare = b.stareSeconds();
    f.workLen = b.workLen();
    f.remaining = b.remaining();
    f.breakLen = b.effectiveBreakLen();
    return f;
}
}  // namespace

StageFacts StageFacts::of(const Brain &b) {
    StageFacts f = readings(b);
    f.lock = b.lock();
    // With the lock off there is no check-in to wait for, so the morning counts as settled even if
    // it isn't done.
    f.morningSettled = b.morningDone() || b.lockOff();
    f.dayOffReason = b.dayOffReason();
    // There may be no activity; the name then stays unset and subtitle() falls back to a general
    // line.
    if (b.act()) f.activityName = b.act()->name;
    f.checksLeft = b.checksLeft();
    f.away = b.awayUntil().has_value();
    return f;
}

StageFacts StageFacts::ofStage(const Brain &b) {
    StageFacts f = readings(b);
    // A countdown's texts, dial and buttons say nothing of the day's lock or morning.
    const bool countdown = (f.stage == Stage::working && (!f.elastic || f.snoozed)) || f.stage == Stage::workPaused ||
                           f.stage == Stage::onBreak;
    // An elastic work block that isn't snoozed is no countdown and lands here too. A countdown
    // text that starts to read the lock or the morning needs this condition changed, or it will
    // see the defaults: no lock and an unsettled morning.
    if (!countdown) {
        f.lock = b.lock();
        f.morningSettled = b.morningDone() || b.lockOff();
    }
    if (f.stage == Stage::dayOff) f.dayOffReason = b.dayOffReason();
    if (f.stage == Stage::onBreak && b.act()) f.activityName = b.act()->name;
    if (f.stage == Stage::morning) {
        f.checksLeft = b.checksLeft();
        f.away = b.awayUntil().has_value();
    }
    return f;
}

namespace {
// Caps at 1 first, then raises to `lo`, so a time already passed still leaves a sliver: -0.2 with
// a floor of 0.03 gives 0.03.
double clamp(double x, double lo) { return std::max(lo, std::min(x, 1.0)); }
// A divisor in seconds, never below a minute (also with one-second minutes).
double atLeastMinute(double seconds) { return std::max(seconds, 60.0); }
}  // namespace

QString headline(const StageFacts &f) {
    switch (f.stage) {
        case Stage::workReady:
            // A lock outranks everything else, then comes an unsettled morning; the agents are
            // named only once both are out of the way.
            if (f.lock && f.lock->isReset()) return QStringLiteral("RESET DAY");
            if (f.lock) return QStringLiteral("DONE FOR TODAY");
            if (!f.elastic || !f.morningSettled) return QStringLiteral("READY TO WORK");
            if (f.warning) return QStringLiteral("MICROWAVE GUARD");
            if (f.agent == AgentStatus::cooking) return QStringLiteral("AGENTS RUNNING");
            return QStringLiteral("STEERING FREELY");
        case Stage::working:
            if (f.elastic && f.warning) return QStringLiteral("MICROWAVE GUARD");
            if (f.elastic && f.agent == AgentStatus::cooking) return QStringLiteral("AGENTS RUNNING");
            return QStringLiteral("IN FOCUS");
        case Stage::workPaused:
            return QStringLiteral("PAUSED");
        case Stage::choosing:
            return QStringLiteral("SPINNING BREAK");
        case Stage::onBreak:
            return QStringLiteral("OFF-SCREEN BREAK");
        case Stage::breakDone:
            return QStringLiteral("WELCOME BACK");
        case Stage::morning:
            return QStringLiteral("MORNING RITUAL");
        case Stage::dayOff:
            return f.dayOffReason.isReset() ? QStringLiteral("RESET DAY") : QStringLiteral("EVENING");
        case Stage::evening:
            return QStringLiteral("EVENING LOCK");
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new stage lacks a case.
    return {};
}

QString subtitle(const StageFacts &f) {
    switch (f.stage) {
        case Stage::workReady:
            if (f.lock && f.lock->isReset()) return QStringLiteral("Reset day — laptop stays closed unless needed.");
            if (f.lock) return QStringLiteral("Workday wrapped. Evening belongs offline.");
            if (!f.elastic) return QStringLiteral("Short focused sprint, then a real break away from glass.");
            if (!f.morningSettled) return QStringLiteral("Complete your morning check-in to start.");
            return elasticSubline(f);
        case Stage::working:
            if (!f.elastic || f.snoozed) return QStringLiteral("Focused work block in progress.");
            return elasticSubline(f);
        case Stage::workPaused:
            return QStringLiteral("Timer paused — resume when ready.");
        case Stage::choosing:
            return QStringLiteral("Spinning your next real-world break…");
        case Stage::onBreak:
            if (f.activityName) return *f.activityName;
            return QStringLiteral("Stepping away from the screen.");
        case Stage::breakDone:
            return QStringLiteral("Break timer finished — check in to continue.");
        case Stage::morning:
            if (f.away) return QStringLiteral("Laptop unlocked briefly — morning screen returns soon.");
            // One item gives "1 morning item remaining."; 0 and 3 take the plural.
            return QString::number(f.checksLeft) + QStringLiteral(" morning item") +
                   (f.checksLeft == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" remaining.");
        case Stage::dayOff:
        case Stage::evening:
            return QStringLiteral("Step away from the glass and enjoy the rest of today.");
    }
    return {};
}

QString elasticSubline(const StageFacts &f) {
    // Tests that a warning exists, not its value, so the last second still reads "0s" instead of
    // falling through to the agent's state.
    if (f.warning)
        return QStringLiteral("Idle while agents cook · break spins in ") + QString::number(*f.warning) +
               QStringLiteral("s.");
    switch (f.agent) {
        case AgentStatus::idle:
            return QStringLiteral("Steer freely; Wrenfield steps in when agents cook solo.");
        case AgentStatus::cooking:
            // Below 5 seconds the general line stays, so a short pause shows no counter. Rounding
            // down turns 7.9 into "7s".
            if (f.stare >= 5)
                return QStringLiteral("Hands off keyboard ") +
                       QString::number(static_cast<qint64>(std::floor(f.stare))) +
                       QStringLiteral("s · steer or take a break.");
            return QStringLiteral("Agents running autonomously — ideal window to step outside.");
        case AgentStatus::needsHuman:
            return QStringLiteral("An agent is waiting on your input.");
    }
    return {};
}

double dialProgress(const StageFacts &f, double left) {
    // The fill for stages without a timer: full, or 0.78 while agents cook in elastic mode.
    const double agentsFill = f.elastic && f.agent == AgentStatus::cooking ? 0.78 : 1.0;
    switch (f.stage) {
        case Stage::working:
            // A block of 1500 seconds with 750 left fills half the ring. A block shorter than a
            // minute is divided by 60, which also rules out division by zero.
            if (!f.elastic || f.snoozed) return clamp(left / atLeastMinute(f.workLen), 0.03);
            // The warning is measured against 30 seconds: 12 left gives 0.4, and 0 left gives the
            // floor of 0.05.
            if (f.warning) return clamp(static_cast<double>(*f.warning) / 30.0, 0.05);
            return f.agent == AgentStatus::cooking ? 0.78 : 0.28;
        case Stage::workPaused:
            // A paused block has no running end, so the saved remainder is used and `left` is
            // ignored.
            return clamp(f.remaining / atLeastMinute(f.workLen), 0.05);
        case Stage::onBreak:
            return clamp(left / atLeastMinute(f.breakLen), 0.03);
        default:
            return agentsFill;
    }
}

}  // namespace StageTexts
