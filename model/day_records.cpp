#include "model/day_records.h"

#include "agents/records/microwave_iso.h"
#include "engine/records_json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cmath>

double WorkSession::mins(const QDateTime &now) const {
    const QDateTime until = end.value_or(now);
    return double(start.msecsTo(until)) / 1000.0 / 60.0;
}

double WorkSession::over(const QDateTime &now) const { return qMax(0.0, mins(now) - planned); }

QString DailyTodo::newTodoId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

namespace {

const char *const kStages[] = {"workReady", "working", "workPaused", "choosing", "onBreak",
                               "breakDone", "morning", "dayOff", "evening"};

// ---- strict readers --------------------------------------------------------------

bool reqString(const QJsonObject &o, const char *k, QString &out) {
    const QJsonValue v = o.value(QLatin1String(k));
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

bool reqBool(const QJsonObject &o, const char *k, bool &out) {
    const QJsonValue v = o.value(QLatin1String(k));
    if (!v.isBool()) return false;
    out = v.toBool();
    return true;
}

bool reqDouble(const QJsonObject &o, const char *k, double &out) {
    const QJsonValue v = o.value(QLatin1String(k));
    if (!v.isDouble()) return false;
    out = v.toDouble();
    return true;
}

bool reqInt(const QJsonObject &o, const char *k, qint64 &out) {
    const QJsonValue v = o.value(QLatin1String(k));
    if (!v.isDouble()) return false;
    const qint64 a = v.toInteger(0), b = v.toInteger(1);
    if (a != b) return false;
    out = a;
    return true;
}

bool reqDate(const QJsonObject &o, const char *k, QDateTime &out) {
    const QJsonValue v = o.value(QLatin1String(k));
    if (!v.isString()) return false;
    auto d = MicrowaveISO::parseDate(v.toString());
    if (!d) return false;
    out = *d;
    return true;
}

// Absent and null read as absent; any other wrong type fails.
bool optString(const QJsonObject &o, const char *k, std::optional<QString> &out) {
    const QJsonValue v = o.value(QLatin1String(k));
    out.reset();
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

bool optDate(const QJsonObject &o, const char *k, std::optional<QDateTime> &out) {
    const QJsonValue v = o.value(QLatin1String(k));
    out.reset();
    if (v.isUndefined() || v.isNull()) return true;
    QDateTime d;
    if (!reqDate(o, k, d)) return false;
    out = d;
    return true;
}

template <class T, class F>
std::optional<QList<T>> decodeArray(const QByteArray &json, F one) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QList<T> out;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject()) return std::nullopt;
        T item;
        if (!one(v.toObject(), item)) return std::nullopt;
        out.append(std::move(item));
    }
    return out;
}

bool validDate(const QDateTime &t) { return t.isValid(); }

}  // namespace

std::optional<Stage> stageFromRaw(const QString &raw) {
    for (int i = 0; i < 9; ++i)
        if (raw == QLatin1String(kStages[i])) return Stage(i);
    return std::nullopt;
}

QString rawValue(Stage s) { return QLatin1String(kStages[int(s)]); }

size_t qHash(Stage s, size_t seed) { return ::qHash(int(s), seed); }

std::optional<QList<WorkSession>> decodeWorkSessions(const QByteArray &json) {
    return decodeArray<WorkSession>(json, [](const QJsonObject &o, WorkSession &w) {
        return reqDate(o, "start", w.start) && optDate(o, "end", w.end) && reqDouble(o, "planned", w.planned) &&
               reqInt(o, "pauses", w.pauses) && optString(o, "eventID", w.eventID);
    });
}

std::optional<QByteArray> encodeWorkSessions(const QList<WorkSession> &sessions) {
    QJsonArray arr;
    for (const WorkSession &w : sessions) {
        if (!std::isfinite(w.planned) || !validDate(w.start) || (w.end && !validDate(*w.end))) return std::nullopt;
        QJsonObject o;
        o.insert(QStringLiteral("start"), isoDate(w.start));
        if (w.end) o.insert(QStringLiteral("end"), isoDate(*w.end));
        o.insert(QStringLiteral("planned"), w.planned);
        o.insert(QStringLiteral("pauses"), double(w.pauses));
        if (w.eventID) o.insert(QStringLiteral("eventID"), *w.eventID);
        arr.append(o);
    }
    return QJsonDocument(arr).toJson(QJsonDocument::Compact);
}

std::optional<QList<DailyTodo>> decodeTodos(const QByteArray &json) {
    return decodeArray<DailyTodo>(json, [](const QJsonObject &o, DailyTodo &t) {
        return reqString(o, "id", t.id) && reqString(o, "title", t.title) && reqBool(o, "isDone", t.isDone) &&
               reqBool(o, "isPinned", t.isPinned) && reqDate(o, "createdAt", t.createdAt) &&
               optDate(o, "completedAt", t.completedAt);
    });
}

std::optional<QByteArray> encodeTodos(const QList<DailyTodo> &todos) {
    QJsonArray arr;
    for (const DailyTodo &t : todos) {
        if (!validDate(t.createdAt) || (t.completedAt && !validDate(*t.completedAt))) return std::nullopt;
        QJsonObject o;
        o.insert(QStringLiteral("id"), t.id);
        o.insert(QStringLiteral("title"), t.title);
        o.insert(QStringLiteral("isDone"), t.isDone);
        o.insert(QStringLiteral("isPinned"), t.isPinned);
        o.insert(QStringLiteral("createdAt"), isoDate(t.createdAt));
        if (t.completedAt) o.insert(QStringLiteral("completedAt"), isoDate(*t.completedAt));
        arr.append(o);
    }
    return QJsonDocument(arr).toJson(QJsonDocument::Compact);
}

std::optional<BriefStatus> decodeBriefStatus(const QByteArray &json) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    BriefStatus s;
    if (!reqString(o, "state", s.state) || !reqString(o, "kind", s.kind) || !reqDate(o, "started", s.started) ||
        !optDate(o, "finished", s.finished) || !reqString(o, "detail", s.detail) || !reqString(o, "brief", s.brief) ||
        !reqString(o, "log", s.log))
        return std::nullopt;
    return s;
}

std::optional<QByteArray> encodeBriefStatus(const BriefStatus &s) {
    if (!validDate(s.started) || (s.finished && !validDate(*s.finished))) return std::nullopt;
    QJsonObject o;  // QJsonObject keeps its members sorted by name
    o.insert(QStringLiteral("state"), s.state);
    o.insert(QStringLiteral("kind"), s.kind);
    o.insert(QStringLiteral("started"), isoDate(s.started));
    if (s.finished) o.insert(QStringLiteral("finished"), isoDate(*s.finished));
    o.insert(QStringLiteral("detail"), s.detail);
    o.insert(QStringLiteral("brief"), s.brief);
    o.insert(QStringLiteral("log"), s.log);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}
