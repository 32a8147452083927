#pragma once

#include "records/agent_state.h"

// Whether two readings of the agent watcher say the same, whenever each was
// worked out (`updatedAt` aside).
inline bool sameAgentReading(const AgentRunwayState &a, const AgentRunwayState &b) {
    return a.status == b.status && a.activeAgents == b.activeAgents &&
           a.estimatedRunwayMinutes == b.estimatedRunwayMinutes && a.reason == b.reason;
}
