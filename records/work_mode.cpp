/*
 * Turns the two enums into their stored texts and back. Reading matches the exact text and gives
 * nothing for an unknown one; workModeOrElastic() is where that becomes elastic. The JSON
 * functions go through the same pair of conversions, so a text changed in one direction has to
 * change in the other too.
 */
#include "records/work_mode.h"

#include <QHash>

std::optional<WorkMode> workModeFromRaw(const QString &raw) {
    if (raw == QLatin1String("elastic")) return WorkMode::elastic;
    if (raw == QLatin1String("classic")) return WorkMode::classic;
    return std::nullopt;
}

QString rawValue(WorkMode m) { return m == WorkMode::classic ? QStringLiteral("classic") : QStringLiteral("elastic"); }

QString menuTitle(WorkMode m) {
    return m == WorkMode::classic ? QStringLiteral("🍅 Classic 5/25 Timer")
                                  : QStringLiteral("⚡ Elastic Watcher (Agents)");
}

QList<WorkMode> allWorkModes() { return {WorkMode::elastic, WorkMode::classic}; }

WorkMode workModeOrElastic(const std::optional<QString> &raw) {
    if (!raw) return WorkMode::elastic;
    return workModeFromRaw(*raw).value_or(WorkMode::elastic);
}

size_t qHash(WorkMode m, size_t seed) { return ::qHash(rawValue(m), seed); }

std::optional<AgentStatus> agentStatusFromRaw(const QString &raw) {
    if (raw == QLatin1String("idle")) return AgentStatus::idle;
    if (raw == QLatin1String("cooking")) return AgentStatus::cooking;
    if (raw == QLatin1String("needsHuman")) return AgentStatus::needsHuman;
    return std::nullopt;
}

QString rawValue(AgentStatus s) {
    switch (s) {
        case AgentStatus::idle:
            return QStringLiteral("idle");
        case AgentStatus::cooking:
            return QStringLiteral("cooking");
        case AgentStatus::needsHuman:
            return QStringLiteral("needsHuman");
    }
    // Reached when s holds a number outside the enumerators, for instance after a cast; it then
    // reads as idle.
    return QStringLiteral("idle");
}

size_t qHash(AgentStatus s, size_t seed) { return ::qHash(rawValue(s), seed); }

QJsonValue workModeToJson(WorkMode m) { return rawValue(m); }

// Gives nothing rather than elastic for a non-string or an unknown text, so the caller picks the
// fallback.
std::optional<WorkMode> workModeFromJson(const QJsonValue &v) {
    if (!v.isString()) return std::nullopt;
    return workModeFromRaw(v.toString());
}
