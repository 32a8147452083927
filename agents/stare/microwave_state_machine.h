#pragma once

#include "records/agent_state.h"
#include "records/microwave_decision.h"
#include "records/work_mode.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Decides, once per tick, whether the user is "watching the microwave": agents
// are cooking, an app where one watches them is in front, and the user barely
// types. After 90 seconds of that it warns, after 120 seconds it asks for a
// break sized by the agents' runway. It has no timer and does no I/O: every
// date comes from the caller.
struct MicrowaveStateMachine {
    struct KeyBucket {
        QDateTime at;
        qint64 count = 0;
        bool operator==(const KeyBucket &) const = default;
    };

    static constexpr double warningThresholdSeconds = 90.0;
    static constexpr double lockoutThresholdSeconds = 120.0;
    static constexpr qint64 steeringKeystrokesPerMinThreshold = 5;
    static constexpr qint64 minBreakMinutes = 10;
    static constexpr qint64 maxBreakMinutes = 45;

    // Key presses counted at each poll, oldest first; only the last minute is kept.
    QList<KeyBucket> keyBuckets;
    // When the current stare began; absent while no stare runs.
    std::optional<QDateTime> stareAnchor;

    MicrowaveStateMachine() = default;
    explicit MicrowaveStateMachine(QDateTime anchor) : stareAnchor(std::move(anchor)) {}

    // Drops every bucket older than 60 seconds before `at` (exactly 60 stays).
    void prune(const QDateTime &at);
    // Prunes at `at`, then sums the remaining counts.
    qint64 keystrokesPerMinute(const QDateTime &at);
    // The same sum without pruning: the counts of the buckets `prune(at)` keeps.
    qint64 keystrokesWithinMinute(const QDateTime &at) const;
    // Prunes; a count of 1 or more is recorded, and reaching the steering
    // threshold within the minute ends the stare at once.
    void recordKeyDown(qint64 count, const QDateTime &at);
    void resetStare() { stareAnchor.reset(); }

    static qint64 clampRunway(qint64 minutes);
    // Whether the app with this identifier (a macOS bundle identifier or the
    // Linux WM_CLASS / executable name) is one where a user watches agents.
    static bool isWatchedApp(const std::optional<QString> &bundleID);

    MicrowaveDecision evaluate(const QDateTime &now, WorkMode workMode, bool isEligibleStage, bool inMeeting,
                               const AgentRunwayState &agentState, bool isWatchingSurface);

    static QString warningHeadline(qint64 secondsLeft);
    static QString defaultSubline();
};
