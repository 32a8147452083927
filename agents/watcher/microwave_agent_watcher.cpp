/*
 * Adapts the day machine's calls to the owned MicrowaveWatcher and its state machine, keeping no
 * state of its own. In a tick, the key presses are polled first, the agent state and the front
 * application are read next, and both results are then given to `evaluate`.
 */
#include "agents/watcher/microwave_agent_watcher.h"

#include <cstdio>

MicrowaveAgentWatcher::MicrowaveAgentWatcher(const QString &brainDir, const QString &homeDir, bool allowDunloFallback,
                                             InputSources sources, std::optional<QString> dunloDir)
    : watcher_(std::make_unique<MicrowaveWatcher>(brainDir, homeDir, allowDunloFallback, std::move(sources),
                                                  std::move(dunloDir))) {}

std::unique_ptr<MicrowaveAgentWatcher> MicrowaveAgentWatcher::forSession(const QString &brainDir,
                                                                         const QString &homeDir,
                                                                         bool allowDunloFallback) {
    InputSources sources = openSystemInputSources();
    // Missing input isn't fatal: the reason is printed and the watcher is still built, so the
    // agents' state can be polled as usual.
    if (!sources.available())
        std::fprintf(stderr, "wrenfield: agent watcher: %s\n", qPrintable(sources.unavailableReason));
    return std::make_unique<MicrowaveAgentWatcher>(brainDir, homeDir, allowDunloFallback, std::move(sources));
}

void MicrowaveAgentWatcher::pollHardwareKeyDown(const QDateTime &at) { watcher_->pollHardwareKeyDown(at); }

// Uses the sum that doesn't prune, so asking for the rate leaves the window unchanged; old buckets
// are skipped in the sum.
int MicrowaveAgentWatcher::keystrokesPerMinute(const QDateTime &at) const {
    return int(watcher_->stateMachine.keystrokesWithinMinute(at));
}

AgentRunwayState MicrowaveAgentWatcher::pollAgentState(const QDateTime &now, bool force) {
    return watcher_->pollAgentState(now, force);
}

// With no known front application the answer is false, which makes `evaluate` end a running stare.
bool MicrowaveAgentWatcher::watchingSurface() {
    return MicrowaveStateMachine::isWatchedApp(watcher_->frontmostBundleID());
}

void MicrowaveAgentWatcher::resetStare() { watcher_->resetStare(); }

// Polls nothing itself: the agent state and surface are as fresh as the caller's arguments, and
// the typing rate as fresh as the last `pollHardwareKeyDown`.
MicrowaveDecision MicrowaveAgentWatcher::evaluate(const QDateTime &now, WorkMode mode, bool eligibleStage,
                                                  bool inMeeting, const AgentRunwayState &agentState,
                                                  bool watchingSurface) {
    return watcher_->stateMachine.evaluate(now, mode, eligibleStage, inMeeting, agentState, watchingSurface);
}
