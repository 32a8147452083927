/*
 * Answers the watcher's questions from fields a test sets beforehand, and counts or logs what was
 * asked. evaluate() logs its arguments before it picks an answer, so calls that end in idle are
 * logged too.
 */
#pragma once

#include "ports/agent_watcher.h"

#include <QList>

// Hands out the decisions the test queues (then idle) while the stage is
// eligible, and records what the tick asked it.
class FakeAgentWatcher final : public AgentWatcher {
public:
    struct Asked {
        WorkMode mode;
        bool eligible;
        bool inMeeting;
        bool watching;
    };

    void pollHardwareKeyDown(const QDateTime &) override { ++keyPolls; }
    int keystrokesPerMinute(const QDateTime &) const override { return keystrokes; }
    // Stamps a copy, so the staged state keeps its own time.
    AgentRunwayState pollAgentState(const QDateTime &now, bool) override {
        AgentRunwayState s = state;
        s.updatedAt = now;
        return s;
    }
    bool watchingSurface() override { return watching; }
    void resetStare() override { ++stareResets; }
    MicrowaveDecision evaluate(const QDateTime &, WorkMode mode, bool eligibleStage, bool inMeeting,
                               const AgentRunwayState &, bool watchingSurface) override {
        asked << Asked{mode, eligibleStage, inMeeting, watchingSurface};
        // A decision leaves the queue only in elastic mode on an eligible stage. With one queued,
        // a classic call gets idle and the next eligible elastic call gets the decision.
        if (eligibleStage && mode == WorkMode::elastic && !decisions.isEmpty()) return decisions.takeFirst();
        return MicrowaveDecision::idle(keystrokes, 0);
    }

    int keystrokes = 0;
    bool watching = false;
    AgentRunwayState state;
    QList<MicrowaveDecision> decisions;

    int keyPolls = 0;
    int stareResets = 0;
    QList<Asked> asked;
};
