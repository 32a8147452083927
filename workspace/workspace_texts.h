#pragma once
// The stage card's words and its dial's fill: pure functions over a small copy of the
// day model's values, so the card and its tests need no model.
#include "agents/records/work_mode.h"
#include "engine/records.h"
#include "model/day_records.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Brain;

namespace WorkspaceTexts {
struct StageFacts {
    Stage stage = Stage::workReady;
    bool elastic = false;
    bool snoozed = false;
    std::optional<qint64> warning;  // whole seconds left on the watcher's warning
    AgentStatus agent = AgentStatus::idle;
    double stare = 0;  // seconds of watching
    std::optional<DayLock> lock;
    bool morningSettled = false;  // morning done or the lock switched off
    std::optional<QString> activityName;
    std::optional<QDateTime> awayUntil;
    qint64 checksLeft = 0;
    DayLock dayOffReason = DayLock::reset();
    double workLen = 0;  // seconds
    double remaining = 0;
    double effectiveBreakLen = 0;

    static StageFacts of(const Brain &b);
};

QString headline(const StageFacts &f);
QString stageSubtitle(const StageFacts &f);
QString elasticSubline(const StageFacts &f);
// Share of the ring filled, 0…1, with `left` seconds to the stage's end.
double dialProgress(const StageFacts &f, double left);
}  // namespace WorkspaceTexts
