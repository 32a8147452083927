#pragma once

#include "records/work_mode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <optional>

// What the agent watcher knows about the user's AI agents. Coded as a JSON
// object whose keys are the field names, dates through MicrowaveISO; "reason"
// is left out when absent. Every other member is required on reading.
struct AgentRunwayState {
    AgentStatus status = AgentStatus::idle;
    QStringList activeAgents;
    qint64 estimatedRunwayMinutes = 25;
    std::optional<QString> reason;
    QDateTime updatedAt;  // null until a reading dates it

    // Idle, no agents, 25 minutes, no reason, not dated.
    AgentRunwayState() = default;
    AgentRunwayState(AgentStatus status, QStringList activeAgents, qint64 estimatedRunwayMinutes,
                     std::optional<QString> reason, const QDateTime &updatedAt)
        : status(status),
          activeAgents(std::move(activeAgents)),
          estimatedRunwayMinutes(estimatedRunwayMinutes),
          reason(std::move(reason)),
          updatedAt(updatedAt.toUTC()) {}

    // The idle default, updated at `now`.
    static AgentRunwayState idleAt(const QDateTime &now);

    QJsonObject toJson() const;
    static std::optional<AgentRunwayState> fromJson(const QJsonValue &v, QString *error = nullptr);

    bool operator==(const AgentRunwayState &o) const {
        return status == o.status && activeAgents == o.activeAgents &&
               estimatedRunwayMinutes == o.estimatedRunwayMinutes && reason == o.reason && updatedAt == o.updatedAt;
    }
};

// A manual statement, left as "runway-override.json" by an outside tool, that an
// agent works until `expiresAt`. All four members are required.
struct RunwayOverride {
    QString agent;
    QString reason;
    QDateTime createdAt;
    QDateTime expiresAt;

    QJsonObject toJson() const;
    static std::optional<RunwayOverride> fromJson(const QJsonValue &v, QString *error = nullptr);

    bool operator==(const RunwayOverride &) const = default;
};

size_t qHash(const AgentRunwayState &s, size_t seed = 0);
size_t qHash(const RunwayOverride &o, size_t seed = 0);
