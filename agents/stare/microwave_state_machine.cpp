/*
 * Turns key presses and the situation at each tick into idle, a warning or a break.
 * `recordKeyDown` fills the one-minute window that `evaluate` reads, so presses have to be
 * recorded before the tick that should see them. Both share `stareAnchor`: enough typing clears
 * it, and the first staring tick sets it again.
 */
#include "agents/stare/microwave_state_machine.h"

#include <algorithm>
#include <cmath>

void MicrowaveStateMachine::prune(const QDateTime &at) {
    const QDateTime cutoff = at.addSecs(-60);
    keyBuckets.removeIf([&](const KeyBucket &b) { return b.at < cutoff; });
}

qint64 MicrowaveStateMachine::keystrokesWithinMinute(const QDateTime &at) const {
    const QDateTime cutoff = at.addSecs(-60);
    qint64 sum = 0;
    for (const KeyBucket &b : keyBuckets)
        if (!(b.at < cutoff)) sum += b.count;
    return sum;
}

qint64 MicrowaveStateMachine::keystrokesPerMinute(const QDateTime &at) {
    prune(at);
    return keystrokesWithinMinute(at);
}

void MicrowaveStateMachine::recordKeyDown(qint64 count, const QDateTime &at) {
    prune(at);
    // Comes after the pruning, so a poll without presses still ages the window.
    if (count < 1) return;
    keyBuckets.append({at, count});
    if (keystrokesWithinMinute(at) >= steeringKeystrokesPerMinThreshold) stareAnchor.reset();
}

qint64 MicrowaveStateMachine::clampRunway(qint64 minutes) {
    // A runway of 5 becomes 10 minutes, 20 stays 20, and 60 becomes 45.
    return std::clamp(minutes, minBreakMinutes, maxBreakMinutes);
}

QString MicrowaveStateMachine::warningHeadline(qint64 secondsLeft) {
    return QStringLiteral("Watching the microwave · %1s").arg(secondsLeft);
}

QString MicrowaveStateMachine::defaultSubline() {
    return QStringLiteral("The agents have it. Type a steer or step into a break.");
}

MicrowaveDecision MicrowaveStateMachine::evaluate(const QDateTime &now, WorkMode workMode, bool isEligibleStage,
                                                  bool inMeeting, const AgentRunwayState &agentState,
                                                  bool isWatchingSurface) {
    const qint64 kpm = keystrokesPerMinute(now);

    // The stare is dropped here, not paused: when these conditions end, the count starts again
    // from zero.
    if (workMode == WorkMode::classic || !isEligibleStage || inMeeting) {
        stareAnchor.reset();
        return MicrowaveDecision::idle(kpm, 0);
    }

    const bool staring =
        agentState.status == AgentStatus::cooking && isWatchingSurface && kpm < steeringKeystrokesPerMinThreshold;
    if (!staring) {
        stareAnchor.reset();
        return MicrowaveDecision::idle(kpm, 0);
    }

    if (!stareAnchor || !stareAnchor->isValid()) stareAnchor = now;
    double stare = now.isValid() ? stareAnchor->msecsTo(now) / 1000.0 : 0.0;
    if (!(stare > 0)) stare = 0;  // negative (the clock went back) or undefined

    // Tested before the warning, whose lower threshold is also met by now. Clearing the anchor
    // makes the next break need a full new stare instead of firing on every tick.
    if (stare >= lockoutThresholdSeconds) {
        stareAnchor.reset();
        return MicrowaveDecision::triggerBreak(clampRunway(agentState.estimatedRunwayMinutes), stare);
    }
    if (stare >= warningThresholdSeconds) {
        // Rounded up so the count does not reach 0 before the break: a stare of 90 s leaves 30,
        // and 119.2 s leaves 1.
        const qint64 left = std::max<qint64>(1, qint64(std::ceil(lockoutThresholdSeconds - stare)));
        return MicrowaveDecision::warning(left, warningHeadline(left), defaultSubline(), stare);
    }
    return MicrowaveDecision::idle(kpm, stare);
}
