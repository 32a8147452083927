/*
 * Turns the agent state and the manual override into JSON and back, and hashes both in line with
 * their equality. Reading goes member by member and stops at the first bad one: a helper puts one
 * message in `error` and the whole record is refused, so a half-filled record never gets out.
 * `error` may be null and is left untouched on success. Dates are written in whole seconds, so a
 * record dated with milliseconds does not equal itself after a round trip.
 */
#include "records/agent_state.h"

#include "records/microwave_iso.h"

#include <QHash>
#include <QJsonArray>

namespace {

// Returns false so that a check can set its message and leave in one statement.
bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

// The same failure where a whole record is refused.
std::nullopt_t refuse(QString *error, const QString &text) {
    fail(error, text);
    return std::nullopt;
}

// A missing key yields an undefined value, which is not a string, so absent and wrongly typed
// members get the same message. `out` changes only on success.
bool readString(const QJsonObject &o, const char *key, QString &out, QString *error) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return fail(error, QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key)));
    out = v.toString();
    return true;
}

bool readDate(const QJsonObject &o, const char *key, QDateTime &out, QString *error) {
    auto d = MicrowaveISO::decodeDate(o.value(QLatin1String(key)), error);
    if (!d) {
        // decodeDate() has already written its general text, which doesn't name the key; for an
        // absent member it is replaced here. A null or a number keeps the general text.
        if (error && o.value(QLatin1String(key)).isUndefined())
            *error = QStringLiteral("\"%1\" is missing").arg(QLatin1String(key));
        return false;
    }
    out = *d;
    return true;
}

}  // namespace

AgentRunwayState AgentRunwayState::idleAt(const QDateTime &now) {
    AgentRunwayState s;
    s.updatedAt = now.toUTC();
    return s;
}

QJsonObject AgentRunwayState::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("status"), rawValue(status));
    o.insert(QStringLiteral("activeAgents"), QJsonArray::fromStringList(activeAgents));
    o.insert(QStringLiteral("estimatedRunwayMinutes"), double(estimatedRunwayMinutes));
    // An empty but present reason is still written, so it stays distinct from none.
    if (reason) o.insert(QStringLiteral("reason"), *reason);
    o.insert(QStringLiteral("updatedAt"), MicrowaveISO::encodeDate(updatedAt));
    return o;
}

std::optional<AgentRunwayState> AgentRunwayState::fromJson(const QJsonValue &v, QString *error) {
    if (!v.isObject()) return refuse(error, QStringLiteral("an agent state must be an object"));
    const QJsonObject o = v.toObject();
    AgentRunwayState s;
    QString status;
    if (!readString(o, "status", status, error)) return std::nullopt;
    auto st = agentStatusFromRaw(status);
    if (!st) return refuse(error, QStringLiteral("unknown agent status \"%1\"").arg(status));
    s.status = *st;
    const QJsonValue agents = o.value(QLatin1String("activeAgents"));
    if (!agents.isArray()) return refuse(error, QStringLiteral("\"activeAgents\" must be an array"));
    s.activeAgents.clear();
    for (const QJsonValue &a : agents.toArray()) {
        if (!a.isString()) return refuse(error, QStringLiteral("\"activeAgents\" must hold strings"));
        s.activeAgents.append(a.toString());
    }
    const QJsonValue mins = o.value(QLatin1String("estimatedRunwayMinutes"));
    const double m = mins.toDouble(0.5);
    // The round trip through qint64 finds fractions: 25.5 becomes 25 and differs, so it is
    // refused, while 25.0 passes. The 0.5 default is itself not whole, so a non-number cannot pass
    // either.
    if (!mins.isDouble() || m != double(qint64(m)))
        return refuse(error, QStringLiteral("\"estimatedRunwayMinutes\" must be an integer"));
    s.estimatedRunwayMinutes = qint64(m);
    const QJsonValue reason = o.value(QLatin1String("reason"));
    // Absent and null both leave the reason unset; any other non-string refuses the record.
    if (reason.isString())
        s.reason = reason.toString();
    else if (!reason.isUndefined() && !reason.isNull())
        return refuse(error, QStringLiteral("\"reason\" must be a string"));
    if (!readDate(o, "updatedAt", s.updatedAt, error)) return std::nullopt;
    return s;
}

QJsonObject RunwayOverride::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("agent"), agent);
    o.insert(QStringLiteral("reason"), reason);
    o.insert(QStringLiteral("createdAt"), MicrowaveISO::encodeDate(createdAt));
    o.insert(QStringLiteral("expiresAt"), MicrowaveISO::encodeDate(expiresAt));
    return o;
}

std::optional<RunwayOverride> RunwayOverride::fromJson(const QJsonValue &v, QString *error) {
    if (!v.isObject()) return refuse(error, QStringLiteral("an override must be an object"));
    const QJsonObject o = v.toObject();
    RunwayOverride r;
    // The || chain stops at the first failure, so `error` describes that member. The order of the
    // two dates is not checked.
    if (!readString(o, "agent", r.agent, error) || !readString(o, "reason", r.reason, error) ||
        !readDate(o, "createdAt", r.createdAt, error) || !readDate(o, "expiresAt", r.expiresAt, error))
        return std::nullopt;
    return r;
}

size_t qHash(const AgentRunwayState &s, size_t seed) {
    QtPrivate::QHashCombine c;
    seed = c(seed, s.status);
    seed = c(seed, s.activeAgents);
    seed = c(seed, s.estimatedRunwayMinutes);
    // Hashing the presence as well keeps "no reason" apart from an empty reason, which equality
    // also tells apart.
    seed = c(seed, s.reason.has_value());
    if (s.reason) seed = c(seed, *s.reason);
    seed = c(seed, s.updatedAt);
    return seed;
}

// Covers the same four fields that the defaulted == compares; a field added to the struct belongs
// here too.
size_t qHash(const RunwayOverride &o, size_t seed) {
    return qHashMulti(seed, o.agent, o.reason, o.createdAt, o.expiresAt);
}
