#pragma once
// The live stage card's derived texts and its ring's fill: pure functions over a
// small copy of what they read from the day model, recomputed on every redraw.

#include "records/work_mode.h"
#include "engine/records.h"
#include "model/day_records.h"

#include <QString>
#include <optional>

class Brain;

namespace StageTexts {

// What the stage card's texts read from the day model.
struct StageFacts {
    Stage stage = Stage::workReady;
    bool elastic = false;
    bool snoozed = false;
    std::optional<qint64> warning;  // whole seconds left on the agent warning
    AgentStatus agent = AgentStatus::idle;
    double stare = 0;             // seconds of continuous watching
    std::optional<DayLock> lock;  // why the workday is locked now
    bool morningSettled = false;  // the morning is done, or no day lock applies
    DayLock dayOffReason = DayLock::reset();
    std::optional<QString> activityName;  // the break's activity
    qint64 checksLeft = 0;
    bool away = false;     // the laptop is unlocked briefly during the morning
    double workLen = 0;    // seconds
    double remaining = 0;  // seconds saved in a paused block
    double breakLen = 0;   // seconds of the running break

    static StageFacts of(const Brain &b);
    // The same, leaving at their defaults the facts the card doesn't read in the day's
    // present stage (the day's lock during a countdown, the morning's checklist outside
    // the morning, ...): the card reads its facts every second.
    static StageFacts ofStage(const Brain &b);
    bool operator==(const StageFacts &) const = default;
};

// The upper-case label above the dial ("IN FOCUS").
QString headline(const StageFacts &f);
// The line under the headline.
QString subtitle(const StageFacts &f);
// How the elastic mode reads the agents right now.
QString elasticSubline(const StageFacts &f);
// How full the ring is, 0…1, with `left` seconds to the block's or break's end
// (negative once passed).
double dialProgress(const StageFacts &f, double left);

}  // namespace StageTexts
