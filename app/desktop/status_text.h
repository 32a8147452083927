#pragma once

#include "records/work_mode.h"
#include "engine/records.h"
#include "model/day_records.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Everything the status title and the Dock badge are drawn from, read once
// per redraw from the day model, the stored work mode and the controller.
struct StatusInputs {
    QDateTime now;
    Stage stage = Stage::workReady;
    WorkMode mode = WorkMode::elastic;
    QDateTime endAt;                  // end of the running block or break
    double remaining = 0;             // seconds left of a paused block
    std::optional<QString> actEmoji;  // the break activity's emoji
    bool snoozed = false;
    std::optional<QDateTime> awayUntil;  // the morning screen is hidden until then
    DayLock dayOffReason;                // why the day-off screen is up
    std::optional<qint64> warningLeft;   // seconds left on the agent warning
    AgentStatus agentStatus = AgentStatus::idle;
    qint64 runwayMinutes = 25;  // the agents' estimated run time
    bool morningDone = false;
    std::optional<DayLock> lock;            // why the workday is locked
    std::optional<QDateTime> flashUntil;    // the classic wrap-up flash
    QString blocked;                        // the focus guard's hidden app
    std::optional<QDateTime> blockedUntil;  // its banner shows until then
};

struct StatusText {
    QString title;
    std::optional<QString> badge;  // absent: no badge
    friend bool operator==(const StatusText &, const StatusText &) = default;
};

// The status item's title and the Dock badge for one moment of the day.
StatusText statusText(const StatusInputs &in);
