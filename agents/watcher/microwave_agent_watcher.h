#pragma once

#include "agents/watcher/microwave_watcher.h"
#include "ports/agent_watcher.h"

#include <memory>

// The agent watcher as the day machine calls it: a MicrowaveWatcher with its
// stare state machine behind the controller's AgentWatcher interface.
class MicrowaveAgentWatcher final : public AgentWatcher {
public:
    // Uses the given input sources (the tests' fakes).
    MicrowaveAgentWatcher(const QString &brainDir, const QString &homeDir, bool allowDunloFallback,
                          InputSources sources, std::optional<QString> dunloDir = std::nullopt);
    // Opens the session's own input sources. Where the session can't give them
    // (Wayland), it says so once on stderr; the watcher then never starts a stare.
    static std::unique_ptr<MicrowaveAgentWatcher> forSession(const QString &brainDir, const QString &homeDir,
                                                             bool allowDunloFallback);

    void pollHardwareKeyDown(const QDateTime &at) override;
    int keystrokesPerMinute(const QDateTime &at) const override;
    AgentRunwayState pollAgentState(const QDateTime &now, bool force) override;
    bool watchingSurface() override;
    void resetStare() override;
    MicrowaveDecision evaluate(const QDateTime &now, WorkMode mode, bool eligibleStage, bool inMeeting,
                               const AgentRunwayState &agentState, bool watchingSurface) override;

    MicrowaveWatcher &watcher() { return *watcher_; }

private:
    std::unique_ptr<MicrowaveWatcher> watcher_;
};
