// Interim definitions of the stage card's texts; the texts' own source replaces this file.
#include "model/brain.h"
#include "workspace/workspace_texts.h"

#include <algorithm>
#include <cmath>

namespace WorkspaceTexts {
namespace {
// The lower bound is `lo`, not 0: with 0.05, a value of 0.01 becomes 0.05 and 1.4 becomes 1.
double clamp01(double x, double lo) { return std::max(lo, std::min(x, 1.0)); }
}  // namespace

// Reads every fact whatever the stage, so the functions below can be called with the result in any
// stage.
StageFacts StageFacts::of(const Brain &b) {
    StageFacts f;
    f.stage = b.stage();
    f.elastic = b.isElastic();
    f.snoozed = b.snoozed();
    f.warning = b.microwaveWarningLeft();
    f.agent = b.agentState().status;
    f.stare = b.stareSeconds();
    f.lock = b.lock();
    // Either is enough: a finished morning, or a lock that is off and so asks for no check-in.
    f.morningSettled = b.morningDone() || b.lockOff();
    // The activity pointer can be null; the name is then left unset, which stageSubtitle()
    // handles.
    if (b.act()) f.activityName = b.act()->name;
    f.awayUntil = b.awayUntil();
    f.checksLeft = b.checksLeft();
    f.dayOffReason = b.dayOffReason();
    f.workLen = b.workLen();
    f.remaining = b.remaining();
    f.effectiveBreakLen = b.effectiveBreakLen();
    return f;
}

QString headline(const StageFacts &f) {
    switch (f.stage) {
        case Stage::workReady:
            if (f.lock && f.lock->isReset()) return QStringLiteral("RESET DAY");
            if (f.lock) return QStringLiteral("DONE FOR TODAY");
            // Outside elastic mode the agents don't matter, and before the morning is settled they
            // aren't mentioned; both cases stop here, ahead of the warning and agent tests.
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
            // The day-off label depends on the reason: a reset has its own, and any other reason
            // reads as evening.
            return f.dayOffReason.isReset() ? QStringLiteral("RESET DAY") : QStringLiteral("EVENING");
        case Stage::evening:
            return QStringLiteral("EVENING LOCK");
    }
    return {};
}

QString elasticSubline(const StageFacts &f) {
    // The warning is checked before the agent's status, so it replaces all three status lines. A
    // warning of 0 is still present and reads "0s".
    if (f.warning) return QStringLiteral("Idle while agents cook \u00b7 break spins in %1s.").arg(*f.warning);
    switch (f.agent) {
        case AgentStatus::idle:
            return QStringLiteral("Steer freely; Wrenfield steps in when agents cook solo.");
        case AgentStatus::cooking:
            // The counter appears from 5 seconds on. It shows completed seconds only: 5.9 reads
            // "5s".
            if (f.stare >= 5)
                return QStringLiteral("Hands off keyboard %1s \u00b7 steer or take a break.")
                    .arg(qint64(std::floor(f.stare)));
            return QStringLiteral("Agents running autonomously \u2014 ideal window to step outside.");
        case AgentStatus::needsHuman:
            return QStringLiteral("An agent is waiting on your input.");
    }
    return {};
}

QString stageSubtitle(const StageFacts &f) {
    switch (f.stage) {
        case Stage::workReady:
            // stageSubtitle() tests the lock, the mode and the morning in the same order as
            // headline(), so the two lines agree. A change of order in one belongs in the other.
            if (f.lock && f.lock->isReset())
                return QStringLiteral("Reset day \u2014 laptop stays closed unless needed.");
            if (f.lock) return QStringLiteral("Workday wrapped. Evening belongs offline.");
            if (!f.elastic) return QStringLiteral("Short focused sprint, then a real break away from glass.");
            if (!f.morningSettled) return QStringLiteral("Complete your morning check-in to start.");
            return elasticSubline(f);
        case Stage::working:
            // A snoozed elastic block reads like a plain one, so a warning or a cooking agent
            // doesn't show in this line.
            if (!f.elastic || f.snoozed) return QStringLiteral("Focused work block in progress.");
            return elasticSubline(f);
        case Stage::workPaused:
            return QStringLiteral("Timer paused \u2014 resume when ready.");
        case Stage::choosing:
            return QStringLiteral("Spinning your next real-world break\u2026");
        case Stage::onBreak:
            return f.activityName ? *f.activityName : QStringLiteral("Stepping away from the screen.");
        case Stage::breakDone:
            return QStringLiteral("Break timer finished \u2014 check in to continue.");
        case Stage::morning:
            // Only whether a time is set matters here; the time itself isn't shown.
            if (f.awayUntil) return QStringLiteral("Laptop unlocked briefly \u2014 morning screen returns soon.");
            // The first arg() fills the count and the second the ending, which is empty for
            // exactly one item: 1 gives "item", 2 gives "items".
            return QStringLiteral("%1 morning item%2 remaining.")
                .arg(f.checksLeft)
                .arg(f.checksLeft == 1 ? QString() : QStringLiteral("s"));
        case Stage::dayOff:
        case Stage::evening:
            return QStringLiteral("Step away from the glass and enjoy the rest of today.");
    }
    return {};
}

double dialProgress(const StageFacts &f, double left) {
    // True when the ring counts down the block's time: in plain mode, or in elastic mode while
    // snoozed.
    const bool timed = !f.elastic || f.snoozed;
    switch (f.stage) {
        case Stage::working:
            // With 300 of 1200 seconds left the fill is 0.25. The divisor is at least 60, so a
            // length of 0 can't divide by zero, and an overrun block rests at 0.03.
            if (timed) return clamp01(left / std::max(f.workLen, 60.0), 0.03);
            // The full ring stands for 30 seconds, so 15 left gives 0.5 and anything above 30
            // stays at 1.
            if (f.warning) return clamp01(double(*f.warning) / 30.0, 0.05);
            return f.agent == AgentStatus::cooking ? 0.78 : 0.28;
        case Stage::workPaused:
            // Uses the remainder saved at the pause; `left` plays no part in this stage.
            return clamp01(f.remaining / std::max(f.workLen, 60.0), 0.05);
        case Stage::onBreak:
            return clamp01(left / std::max(f.effectiveBreakLen, 60.0), 0.03);
        default:
            // The remaining stages have no timer: the ring is full, and drops to 0.78 only in
            // elastic mode while agents cook.
            if (!f.elastic) return 1;
            return f.agent == AgentStatus::cooking ? 0.78 : 1;
    }
}
}  // namespace WorkspaceTexts
