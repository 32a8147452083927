/*
 * Turns the sync records into JSON objects and reads them back. The fromJson functions fetch
 * fields either through req and opt, whose failure rejects the record, or through lenient and
 * lenientOpt, whose failure leaves a default or an empty optional; texts are cut through
 * OutsideText after that. The replies start from raw bytes, parsed once by parseObject, and pass
 * the nested values on to the record readers. The toJson functions go the other way through the
 * put helpers, and the hashes at the end must agree with the records' equality.
 */
#include "sync/wire_records.h"

#include "records/microwave_iso.h"
#include "records/outside_text.h"
#include "platform/core/strict_json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

using namespace StrictJson;

namespace {

// Writes out only on success, so a caller's earlier value survives a bad date.
bool readDate(const QJsonValue &v, QDateTime &out) {
    const auto d = MicrowaveISO::decodeDate(v);
    if (d) out = *d;
    return d.has_value();
}

// On a false return out may already hold the non-finite number. lenientOpt reads into a temporary
// and throws it away, so the record never sees it.
bool readFiniteDouble(const QJsonValue &v, double &out) { return readDouble(v, out) && std::isfinite(out); }

// Lenient members: the value when it reads, else the default.
template <typename T, typename F>
void lenient(const QJsonObject &o, const char *key, T &out, F read) {
    // Read into a temporary first: a reader that fails halfway can't spoil the default already in
    // out.
    T value{};
    if (read(o.value(QLatin1String(key)), value)) out = std::move(value);
}

// Unlike lenient, a failed read clears out, so a mistyped member ends up the same as a missing
// one.
template <typename T, typename F>
void lenientOpt(const QJsonObject &o, const char *key, std::optional<T> &out, F read) {
    T value{};
    if (read(o.value(QLatin1String(key)), value))
        out = std::move(value);
    else
        out.reset();
}

void put(QJsonObject &o, const char *key, const QJsonValue &v) { o.insert(QLatin1String(key), v); }

template <typename T>
void putOpt(QJsonObject &o, const char *key, const std::optional<T> &v) {
    if (v) put(o, key, QJsonValue(*v));
}

// JSON has no spelling for NaN or infinity, so such a value is left out as if it were absent.
void putDouble(QJsonObject &o, const char *key, const std::optional<double> &v) {
    if (v && std::isfinite(*v)) put(o, key, *v);
}

void putInt(QJsonObject &o, const char *key, const std::optional<qint64> &v) {
    if (v) put(o, key, QJsonValue(*v));
}

template <typename T>
QJsonArray arrayOf(const QList<T> &items) {
    QJsonArray arr;
    for (const T &i : items) arr.append(i.toJson());
    return arr;
}

// Milliseconds rounded half away from zero, clamped into the exactly
// representable range first, so no cast meets a value it can't hold.
QString millisText(double seconds) {
    // Needs its own case: NaN compares false with both limits, so clamp would hand it on to the
    // cast.
    if (std::isnan(seconds)) return QStringLiteral("0");
    constexpr double limit = 9007199254740992.0;  // 2^53
    // 0.0625 s is 62.5 ms and gives "63", -0.0625 gives "-63"; positive infinity ends at the
    // limit, "9007199254740992".
    const double ms = std::clamp(std::round(seconds * 1000.0), -limit, limit);
    return QString::number(qint64(ms));
}

// Each element on its own; those that don't decode are dropped and counted.
template <typename T, typename F>
std::optional<QList<T>> lenientList(const QJsonObject &o, const char *key, int &dropped, bool &typeError, F decode) {
    // A missing or null member gives no list and is no error, while another type sets typeError
    // for the caller to act on. Neither typeError nor dropped is reset here, so several calls can
    // share them. An array whose elements all fail gives an empty list, which differs from no
    // list.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isArray()) {
        typeError = true;
        return std::nullopt;
    }
    QList<T> out;
    for (const QJsonValue &e : v.toArray()) {
        std::optional<T> item = decode(e);
        if (item)
            out.append(std::move(*item));
        else
            ++dropped;
    }
    return out;
}

std::optional<QJsonObject> parseObject(const QByteArray &body) {
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    // A valid document that is an array at its top is refused as well.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace

// ---- SyncDirective ---------------------------------------------------------------

std::optional<SyncDirective> SyncDirective::fromJson(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    SyncDirective d;
    if (!req(o, "id", d.id, readString) || !req(o, "startedAt", d.startedAt, readDate) ||
        !req(o, "endsAt", d.endsAt, readDate))
        return std::nullopt;
    lenient(o, "kind", d.kind, readString);
    lenient(o, "headline", d.headline, readString);
    lenient(o, "subline", d.subline, readString);
    lenient(o, "emoji", d.emoji, readString);
    lenientOpt(o, "bucket", d.bucket, readString);
    lenientOpt(o, "activityID", d.activityID, readString);
    // Set before the read: a received directive that names no source counts as "remote", not as
    // made by this device, which is the struct's own default.
    d.source = QStringLiteral("remote");
    lenient(o, "source", d.source, readString);
    lenientOpt(o, "targetLat", d.targetLat, readFiniteDouble);
    lenientOpt(o, "targetLon", d.targetLon, readFiniteDouble);
    lenientOpt(o, "completed", d.completed, readBool);
    lenientOpt(o, "note", d.note, readString);
    lenientOpt(o, "mess", d.mess, readInt);
    // Cut at the door: what the screens show, and the words kept beside it.
    if (!OutsideText::fitsId(d.id)) return std::nullopt;
    // An id that doesn't fit is dropped whole, not cut, since a shortened id would no longer equal
    // the one it refers to. The directive itself stays.
    if (d.activityID && !OutsideText::fitsId(*d.activityID)) d.activityID.reset();
    // The cuts run after the defaults are in place, so both received and default words go through
    // them.
    d.kind = OutsideText::title(d.kind);
    d.headline = OutsideText::title(d.headline);
    d.subline = OutsideText::body(d.subline);
    d.emoji = OutsideText::symbol(d.emoji);
    if (d.bucket) d.bucket = OutsideText::title(*d.bucket);
    d.source = OutsideText::title(d.source);
    if (d.note) d.note = OutsideText::body(*d.note);
    return d;
}

// Uses the same keys as fromJson. source is written even when it equals the struct's default,
// because a reader that finds no source takes "remote" instead.
QJsonObject SyncDirective::toJson() const {
    QJsonObject o;
    put(o, "id", id);
    put(o, "kind", kind);
    put(o, "headline", headline);
    put(o, "subline", subline);
    put(o, "emoji", emoji);
    putOpt(o, "bucket", bucket);
    putOpt(o, "activityID", activityID);
    put(o, "startedAt", MicrowaveISO::encodeDate(startedAt));
    put(o, "endsAt", MicrowaveISO::encodeDate(endsAt));
    put(o, "source", source);
    putDouble(o, "targetLat", targetLat);
    putDouble(o, "targetLon", targetLon);
    putOpt(o, "completed", completed);
    putOpt(o, "note", note);
    putInt(o, "mess", mess);
    return o;
}

// ---- SyncAudible -----------------------------------------------------------------

std::optional<SyncAudible> SyncAudible::fromJson(const QJsonValue &v, const QDateTime &decodedAt) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    SyncAudible a;
    if (!req(o, "id", a.id, readString)) return std::nullopt;
    lenient(o, "emoji", a.emoji, readString);
    // An emoji sent as an empty string reads without failure and replaces the struct's default, so
    // the default is put back here.
    if (a.emoji.isEmpty()) a.emoji = QStringLiteral("✨");
    lenient(o, "headline", a.headline, readString);
    lenient(o, "detail", a.detail, readString);
    lenientOpt(o, "bucket", a.bucket, readString);
    // Goes first so that a readable createdAt can replace it. Without one, the same element
    // decoded at two different moments gives two records that compare unequal.
    a.createdAt = decodedAt;
    lenient(o, "createdAt", a.createdAt, readDate);
    lenientOpt(o, "expiresAt", a.expiresAt, readDate);
    lenientOpt(o, "targetLat", a.targetLat, readFiniteDouble);
    lenientOpt(o, "targetLon", a.targetLon, readFiniteDouble);
    lenient(o, "dismissed", a.dismissed, readBool);
    if (!OutsideText::fitsId(a.id)) return std::nullopt;
    a.emoji = OutsideText::symbol(a.emoji);
    a.headline = OutsideText::title(a.headline);
    a.detail = OutsideText::body(a.detail);
    if (a.bucket) a.bucket = OutsideText::title(*a.bucket);
    return a;
}

QJsonObject SyncAudible::toJson() const {
    QJsonObject o;
    put(o, "id", id);
    put(o, "emoji", emoji);
    put(o, "headline", headline);
    put(o, "detail", detail);
    putOpt(o, "bucket", bucket);
    put(o, "createdAt", MicrowaveISO::encodeDate(createdAt));
    // Written by hand because putOpt builds a QJsonValue from the value, and a QDateTime must
    // first go through encodeDate.
    if (expiresAt) put(o, "expiresAt", MicrowaveISO::encodeDate(*expiresAt));
    putDouble(o, "targetLat", targetLat);
    putDouble(o, "targetLon", targetLon);
    put(o, "dismissed", dismissed);
    return o;
}

// ---- AI-link settings and the morning ritual ---------------------------------------

std::optional<MacBYOAIConfigWire> MacBYOAIConfigWire::fromJson(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    MacBYOAIConfigWire c;
    // All three are optional, so an empty object gives a config with nothing set. A single
    // mistyped one rejects the config, and with it the SyncPullResponse that carries it.
    if (!opt(o, "enabled", c.enabled, readBool) || !opt(o, "workerURL", c.workerURL, readString) ||
        !opt(o, "bearerToken", c.bearerToken, readString))
        return std::nullopt;
    return c;
}

QJsonObject MacBYOAIConfigWire::toJson() const {
    QJsonObject o;
    putOpt(o, "enabled", enabled);
    putOpt(o, "workerURL", workerURL);
    putOpt(o, "bearerToken", bearerToken);
    return o;
}

std::optional<MacFocusTodoWire> MacFocusTodoWire::fromJson(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    MacFocusTodoWire t;
    if (!req(o, "id", t.id, readString) || !req(o, "title", t.title, readString) ||
        !req(o, "isDone", t.isDone, readBool) || !req(o, "isPinned", t.isPinned, readBool) ||
        !req(o, "createdAt", t.createdAt, readDouble) || !opt(o, "completedAt", t.completedAt, readDouble))
        return std::nullopt;
    // Cut on reading, so contentSig works on the same title that the record keeps.
    t.title = OutsideText::title(t.title);
    return t;
}

QJsonObject MacFocusTodoWire::toJson() const {
    QJsonObject o;
    put(o, "id", id);
    put(o, "title", title);
    put(o, "isDone", isDone);
    put(o, "isPinned", isPinned);
    // createdAt is required on reading and can't be left out the way completedAt is, so a
    // non-finite time goes out as 0.
    put(o, "createdAt", std::isfinite(createdAt) ? createdAt : 0.0);
    putDouble(o, "completedAt", completedAt);
    return o;
}

// Items "a" and "b", day "2026-01-05", ticks 0 and 2 and one open, pinned to-do created at 1.5 s
// give four pieces: a and b around U+001F, then 2026-01-05, then 0,2 and last
// id|title|false|true|1500|-1. An absent list and an empty one give the same piece, so going from
// one to the other doesn't count as a change.
QString MacMorningRitualWire::contentSig() const {
    const QString items = checklist.value_or(QStringList{}).join(QChar(0x1F));
    QStringList ticks;
    for (qint64 i : checks.value_or(QList<qint64>{})) ticks << QString::number(i);
    QStringList lines;
    for (const MacFocusTodoWire &t : todos.value_or(QList<MacFocusTodoWire>{})) {
        // The order of these six parts is part of the signature: moving one changes the signature
        // of unchanged content. Times go in as whole milliseconds, so a difference that rounds
        // away doesn't show.
        lines << QStringList{t.id,
                             t.title,
                             t.isDone ? QStringLiteral("true") : QStringLiteral("false"),
                             t.isPinned ? QStringLiteral("true") : QStringLiteral("false"),
                             millisText(t.createdAt),
                             t.completedAt ? millisText(*t.completedAt) : QStringLiteral("-1")}
                     .join(QLatin1Char('|'));
    }
    return QStringList{items, checksDay.value_or(QString()), ticks.join(QLatin1Char(',')), lines.join(QChar(0x1E))}
        .join(QChar(0x1D));
}

std::optional<MacMorningRitualWire> MacMorningRitualWire::fromJson(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    MacMorningRitualWire r;
    // opt wants a reader taking a value and a target, so the lambda fixes the element reader of
    // readList. The to-dos come out of MacFocusTodoWire::fromJson with their titles already cut;
    // the checklist items are plain strings and are cut below.
    if (!req(o, "updatedAt", r.updatedAt, readDouble) || !opt(o, "checklist", r.checklist, readStringList) ||
        !opt(o, "checksDay", r.checksDay, readString) || !opt(o, "checks", r.checks, readIntList) ||
        !opt(o, "todos", r.todos, [](const QJsonValue &v, QList<MacFocusTodoWire> &out) {
            return readList<MacFocusTodoWire>(v, out, readRecord<MacFocusTodoWire, &MacFocusTodoWire::fromJson>);
        }))
        return std::nullopt;
    if (r.checklist)
        for (QString &item : *r.checklist) item = OutsideText::title(item);
    return r;
}

QJsonObject MacMorningRitualWire::toJson() const {
    QJsonObject o;
    put(o, "updatedAt", std::isfinite(updatedAt) ? updatedAt : 0.0);
    // A list that is present but empty is written as [], which keeps it apart from an absent one.
    if (checklist) put(o, "checklist", QJsonArray::fromStringList(*checklist));
    putOpt(o, "checksDay", checksDay);
    if (checks) {
        QJsonArray arr;
        for (qint64 i : *checks) arr.append(QJsonValue(i));
        put(o, "checks", arr);
    }
    if (todos) put(o, "todos", arrayOf(*todos));
    return o;
}

// ---- Requests and replies ----------------------------------------------------------

QJsonObject SyncPushRequest::toJson() const {
    // For the optional parts, an absent one leaves its key out, while a present but empty list
    // goes out as []. device and sinceSeq are written always, sinceSeq even when it is 0.
    QJsonObject o;
    put(o, "device", device);
    put(o, "sinceSeq", QJsonValue(sinceSeq));
    if (directives) put(o, "directives", arrayOf(*directives));
    if (audibles) put(o, "audibles", arrayOf(*audibles));
    if (agentState) put(o, "agentState", agentState->toJson());
    putOpt(o, "briefTitle", briefTitle);
    putOpt(o, "briefMarkdown", briefMarkdown);
    if (byoaiConfig) put(o, "byoaiConfig", byoaiConfig->toJson());
    if (morningRitual) put(o, "morningRitual", morningRitual->toJson());
    return o;
}

// decodedAt is passed on to the audibles, as the time for those without a readable createdAt.
std::optional<SyncPullResponse> SyncPullResponse::fromJson(const QByteArray &body, const QDateTime &decodedAt) {
    const auto parsed = parseObject(body);
    if (!parsed) return std::nullopt;
    const QJsonObject &o = *parsed;
    SyncPullResponse r;
    if (!req(o, "ok", r.ok, readBool) || !opt(o, "seq", r.seq, readInt)) return std::nullopt;
    // One flag and one counter serve both lists: one bad directive and two bad audibles make
    // droppedElements 3.
    bool typeError = false;
    r.directives = lenientList<SyncDirective>(o, "directives", r.droppedElements, typeError,
                                              [](const QJsonValue &e) { return SyncDirective::fromJson(e); });
    r.audibles = lenientList<SyncAudible>(o, "audibles", r.droppedElements, typeError,
                                          [&](const QJsonValue &e) { return SyncAudible::fromJson(e, decodedAt); });
    // A list member of the wrong type rejects the whole reply, whereas a bad element inside a list
    // is merely counted.
    if (typeError) return std::nullopt;
    // These two are strict: one mistyped field in either rejects the reply, including the lists
    // decoded above.
    if (!opt(o, "byoaiConfig", r.byoaiConfig, readRecord<MacBYOAIConfigWire, &MacBYOAIConfigWire::fromJson>) ||
        !opt(o, "morningRitual", r.morningRitual, readRecord<MacMorningRitualWire, &MacMorningRitualWire::fromJson>))
        return std::nullopt;
    return r;
}

std::optional<SyncHeadResponse> SyncHeadResponse::fromJson(const QByteArray &body) {
    const auto parsed = parseObject(body);
    if (!parsed) return std::nullopt;
    SyncHeadResponse r;
    // Here seq is required, while SyncPullResponse accepts a reply without it.
    if (!req(*parsed, "ok", r.ok, readBool) || !req(*parsed, "seq", r.seq, readInt)) return std::nullopt;
    return r;
}

// The alert's texts go out as given, in an object of their own beside the sender; route is left
// out when the alert has none.
QJsonObject phonePushRequestJson(const PhonePushAlert &alert) {
    QJsonObject a;
    put(a, "title", alert.title);
    put(a, "body", alert.body);
    putOpt(a, "route", alert.route);
    QJsonObject o;
    put(o, "sender", SyncWire::device);
    put(o, "alert", a);
    return o;
}

namespace {
// An absent value leaves the seed as it was; a present one is hashed under seed + 1.
size_t hashOpt(const std::optional<QString> &v, size_t seed) { return v ? qHash(*v, seed + 1) : seed; }
// 0.0 and -0.0 compare equal, and equal records must hash alike, so both zeros are hashed as 0.0.
size_t hashOpt(const std::optional<double> &v, size_t seed) { return v ? qHash(*v == 0.0 ? 0.0 : *v, seed + 1) : seed; }
}  // namespace

// Equal directives must give equal hashes, so anything hashed here must also count in operator==.
// That operator is defaulted and compares all fields; a new field missing here would cost more
// collisions but break nothing.
size_t qHash(const SyncDirective &d, size_t seed) {
    seed = qHashMulti(seed, d.id, d.kind, d.headline, d.subline, d.emoji);
    seed = hashOpt(d.bucket, seed);
    seed = hashOpt(d.activityID, seed);
    seed = qHashMulti(seed, d.startedAt, d.endsAt, d.source);
    seed = hashOpt(d.targetLat, seed);
    seed = hashOpt(d.targetLon, seed);
    // Hashing has_value beside the value keeps "not set" apart from a set false; mess below does
    // the same for 0.
    seed = qHashMulti(seed, d.completed.has_value(), d.completed.value_or(false));
    seed = hashOpt(d.note, seed);
    return qHashMulti(seed, d.mess.has_value(), d.mess.value_or(0));
}

size_t qHash(const SyncAudible &a, size_t seed) {
    seed = qHashMulti(seed, a.id, a.emoji, a.headline, a.detail);
    seed = hashOpt(a.bucket, seed);
    // The empty QDateTime fills the place of an absent expiry, and has_value tells it from a
    // present but null date.
    seed = qHashMulti(seed, a.createdAt, a.expiresAt.has_value(), a.expiresAt.value_or(QDateTime()));
    seed = hashOpt(a.targetLat, seed);
    seed = hashOpt(a.targetLon, seed);
    return qHashMulti(seed, a.dismissed);
}
