#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// How a work block ends: the agent watcher decides (elastic) or a fixed timer
// runs out (classic). Stored as its raw text under the defaults key "workMode";
// a missing or unknown text counts as elastic everywhere.
enum class WorkMode { elastic, classic };

// The case whose raw text matches exactly (case-sensitive), else nothing.
std::optional<WorkMode> workModeFromRaw(const QString &raw);
QString rawValue(WorkMode m);
// The menu and settings title of a mode.
QString menuTitle(WorkMode m);
// Every case in declaration order: elastic, classic.
QList<WorkMode> allWorkModes();
// The mode a stored text stands for: unknown or missing text is elastic.
WorkMode workModeOrElastic(const std::optional<QString> &raw);

// JSON coding: the raw text; anything else reads as nothing.
QJsonValue workModeToJson(WorkMode m);
std::optional<WorkMode> workModeFromJson(const QJsonValue &v);

size_t qHash(WorkMode m, size_t seed = 0);

// The agents' combined status.
enum class AgentStatus { idle, cooking, needsHuman };

std::optional<AgentStatus> agentStatusFromRaw(const QString &raw);
QString rawValue(AgentStatus s);
size_t qHash(AgentStatus s, size_t seed = 0);
