#pragma once

#include "records/agent_state.h"
#include "records/microwave_decision.h"
#include "records/work_mode.h"

#include <QDateTime>

#include <algorithm>

// Notices AI coding agents working while the user only watches. It has no
// timer: the controller's tick feeds it and acts on its decisions.
class AgentWatcher {
public:
    virtual ~AgentWatcher() = default;

    // Key presses a minute at or above which the user is steering.
    static constexpr int steeringKeystrokesPerMinThreshold = 5;
    // Agent-sized break lengths stay within 10 to 45 minutes.
    static int clampRunway(qint64 minutes) { return int(std::clamp<qint64>(minutes, 10, 45)); }

    // Records the key presses counted since the last read.
    virtual void pollHardwareKeyDown(const QDateTime &at) = 0;
    // Key presses recorded in the 60 seconds before `at`.
    virtual int keystrokesPerMinute(const QDateTime &at) const = 0;
    // The agents' state: the cached probe when under 2 s old (unless forced), else a fresh one.
    virtual AgentRunwayState pollAgentState(const QDateTime &now, bool force) = 0;
    // The frontmost application is one the user watches agents in (terminal, editor, browser…).
    virtual bool watchingSurface() = 0;
    // Clears the stare anchor, so the warning and break countdowns start over.
    virtual void resetStare() = 0;
    // One step of the stare state machine (it keeps its anchor between calls).
    virtual MicrowaveDecision evaluate(const QDateTime &now, WorkMode mode, bool eligibleStage, bool inMeeting,
                                       const AgentRunwayState &agentState, bool watchingSurface) = 0;
};
