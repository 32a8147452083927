/*
 * Turns the day's small records into JSON bytes and back, and works out how long a work block has
 * lasted. Decoding passes each object through strict member readers, and the first refusal makes
 * the whole result empty, so a caller never sees half a list. Encoding checks its dates first and
 * gives up as a whole in the same way. Readers and writers name the members by hand, so a member
 * added to one side has to be added to the other. Stages are stored by name through a table that
 * runs parallel to the enum.
 */
#include "model/day_records.h"

#include "records/microwave_iso.h"
#include "engine/records_json.h"
#include "platform/core/strict_json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cmath>

// A closed block ignores `now`. The cast to double keeps fractions: 90 seconds give 90000 ms,
// which is 1.5 minutes.
double WorkSession::mins(const QDateTime &now) const {
    const QDateTime until = end.value_or(now);
    return double(start.msecsTo(until)) / 1000.0 / 60.0;
}

// With 50 planned, a block of 62.5 minutes is 12.5 over, and one of 40 minutes gives 0 rather than
// -10.
double WorkSession::over(const QDateTime &now) const { return qMax(0.0, mins(now) - planned); }

QString DailyTodo::newTodoId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

namespace {

// Indexed by the Stage value in both directions, so order and count must match the enum. Moving a
// name here alone would make stored names read back as other stages.
const char *const kStages[] = {"workReady", "working", "workPaused", "choosing", "onBreak",
                               "breakDone", "morning", "dayOff",     "evening"};

// ---- strict readers --------------------------------------------------------------
// The shared strict readers, and the relay's date coding.

using namespace StrictJson;

// `out` is written only on success; a refused value leaves it as it was.
bool readDate(const QJsonValue &v, QDateTime &out) {
    const auto d = MicrowaveISO::decodeDate(v);
    if (d) out = *d;
    return d.has_value();
}

// `one` fills a default-made T and returns false to refuse it. A single refused element throws
// away the items already read, while an empty array is a valid, empty list.
template <class T, class F>
std::optional<QList<T>> decodeArray(const QByteArray &json, F one) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QList<T> out;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject()) return std::nullopt;
        // A new item for each element, so an optional absent here can't keep the value of the
        // record before.
        T item;
        if (!one(v.toObject(), item)) return std::nullopt;
        out.append(std::move(item));
    }
    return out;
}

// A date that the files can hold: one isoDate() writes (never an empty text).
bool validDate(const QDateTime &t) { return !isoDate(t).isEmpty(); }

}  // namespace

// The position found is the enum value: "choosing" stands at 3 and gives Stage::choosing. An
// unknown name gives nothing, so the caller picks the fallback.
std::optional<Stage> stageFromRaw(const QString &raw) {
    for (int i = 0; i < int(std::size(kStages)); ++i)
        if (raw == QLatin1String(kStages[i])) return Stage(i);
    return std::nullopt;
}

// The index isn't checked: `s` must be one of the enumerators.
QString rawValue(Stage s) { return QLatin1String(kStages[int(s)]); }

size_t qHash(Stage s, size_t seed) { return ::qHash(int(s), seed); }

// The && chain stops at the first refused member; the half-filled session is then dropped by
// decodeArray.
std::optional<QList<WorkSession>> decodeWorkSessions(const QByteArray &json) {
    return decodeArray<WorkSession>(json, [](const QJsonObject &o, WorkSession &w) {
        return req(o, "start", w.start, readDate) && opt(o, "end", w.end, readDate) &&
               req(o, "planned", w.planned, readDouble) && req(o, "pauses", w.pauses, readInt) &&
               opt(o, "eventID", w.eventID, readString);
    });
}

std::optional<QByteArray> encodeWorkSessions(const QList<WorkSession> &sessions) {
    QJsonArray arr;
    for (const WorkSession &w : sessions) {
        // JSON has no form for NaN or infinity. One session that can't be written refuses the
        // whole list, so the result never silently lacks a session.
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

// `id` is required although the struct makes a random one by default: a stored to-do without an id
// is refused, not given a new identity.
std::optional<QList<DailyTodo>> decodeTodos(const QByteArray &json) {
    return decodeArray<DailyTodo>(json, [](const QJsonObject &o, DailyTodo &t) {
        return req(o, "id", t.id, readString) && req(o, "title", t.title, readString) &&
               req(o, "isDone", t.isDone, readBool) && req(o, "isPinned", t.isPinned, readBool) &&
               req(o, "createdAt", t.createdAt, readDate) && opt(o, "completedAt", t.completedAt, readDate);
    });
}

std::optional<QByteArray> encodeTodos(const QList<DailyTodo> &todos) {
    QJsonArray arr;
    for (const DailyTodo &t : todos) {
        // createdAt starts out as an invalid date, so whoever builds a to-do has to set it before
        // the list is encoded.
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
    // Only `finished` may be absent, as it is while a run goes on. `log` must be there too; its
    // default in the struct doesn't stand in for a missing member.
    if (!req(o, "state", s.state, readString) || !req(o, "kind", s.kind, readString) ||
        !req(o, "started", s.started, readDate) || !opt(o, "finished", s.finished, readDate) ||
        !req(o, "detail", s.detail, readString) || !req(o, "brief", s.brief, readString) ||
        !req(o, "log", s.log, readString))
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
