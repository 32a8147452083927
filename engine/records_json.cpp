/*
 * Turns JSON text into catalog and history records and back. On the way in, parseDocument() parses
 * the bytes, then each decode function checks its object field by field through req() and opt(),
 * calling nested decoders for groups, categories and activities. On the way out, each encode
 * function fills a Writer, whose ok flag gathers failures, and encodeMap() and encodeList()
 * combine the single results. Failure travels as std::nullopt in both directions, so one bad
 * record fails the whole document.
 */
#include "engine/records_json.h"

#include "platform/core/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace {

// ---- Reading -----------------------------------------------------------------
// The shared strict readers, and the catalog's own date coding.

using namespace StrictJson;

// Has the argument shape that req() and opt() expect of a reader, so a date field is listed like
// any string or number field. `out` is assigned only after the text has parsed; on failure it
// keeps its earlier value.
bool readDate(const QJsonValue &v, QDateTime &out) {
    if (!v.isString()) return false;
    const auto d = parseIsoDate(v.toString());
    if (!d) return false;
    out = *d;
    return true;
}

// ---- Writing -----------------------------------------------------------------

struct Writer {
    QJsonObject obj;
    // Once false it stays false: no put() sets it back. That lets the encoders list their fields
    // without checking each call and ask once, in result().
    bool ok = true;

    void put(const char *key, const QString &s) { obj.insert(QLatin1String(key), s); }
    void put(const char *key, bool b) { obj.insert(QLatin1String(key), b); }
    void put(const char *key, qint64 i) { obj.insert(QLatin1String(key), QJsonValue(i)); }
    // JSON has no NaN or infinity, and Qt would write such a number as null, which a required
    // field refuses on reading. The value is still inserted, but result() then withholds the
    // object.
    void put(const char *key, double d) {
        if (!std::isfinite(d)) ok = false;
        obj.insert(QLatin1String(key), d);
    }
    void put(const char *key, const QDateTime &t) {
        const QString s = isoDate(t);
        // isoDate() returns an empty string for an invalid date and for a UTC year it cannot write
        // in four digits; both fail the record.
        if (s.isEmpty()) ok = false;
        obj.insert(QLatin1String(key), s);
    }
    void put(const char *key, const QStringList &l) { obj.insert(QLatin1String(key), QJsonArray::fromStringList(l)); }
    void put(const char *key, const QList<qint64> &l) {
        QJsonArray arr;
        for (qint64 i : l) arr.append(QJsonValue(i));
        obj.insert(QLatin1String(key), arr);
    }
    void put(const char *key, const QList<double> &l) {
        QJsonArray arr;
        for (double d : l) {
            if (!std::isfinite(d)) ok = false;
            arr.append(d);
        }
        obj.insert(QLatin1String(key), arr);
    }
    // An absent value adds no key at all. A present one goes on to the overload for its own type,
    // so a NaN inside an optional double clears `ok` just as a plain one does.
    template <typename T>
    void put(const char *key, const std::optional<T> &o) {
        if (o) put(key, *o);
    }

    std::optional<QJsonObject> result() const {
        if (!ok) return std::nullopt;
        return obj;
    }
};

std::optional<QJsonValue> parseDocument(const QByteArray &json) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || doc.isNull()) return std::nullopt;
    if (doc.isObject()) return QJsonValue(doc.object());
    return QJsonValue(doc.array());
}

}  // namespace

// ---- Dates -------------------------------------------------------------------

QString isoDate(const QDateTime &t) {
    if (!t.isValid()) return {};
    // Whole seconds, truncated toward the past.
    const qint64 ms = t.toMSecsSinceEpoch();
    // Integer division rounds toward zero, which before 1970 would be toward the future, so
    // negative values are rounded up in size first: -1 ms gives -((1 + 999) / 1000) = -1, the
    // second 23:59:59 of 1969-12-31, and -1000 ms also gives -1.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const QDateTime u = QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
    const QDate d = u.date();
    if (d.year() < 0 || d.year() > 9999) return {};
    return u.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseIsoDate(const QString &text) {
    // Groups 1 to 6 are the date and time digits, 7 is the Z, 8 the sign, 9 and 10 the offset's
    // hours and minutes; the captured() calls below rely on this numbering.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // The pattern proves only that these are digits; QDate refuses dates such as 2025-02-30, and
    // the limits below refuse hour 24 and second 60.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hh = m.captured(4).toInt(), mm = m.captured(5).toInt(), ss = m.captured(6).toInt();
    if (!date.isValid() || hh > 23 || mm > 59 || ss > 59) return std::nullopt;
    int offset = 0;
    if (!m.captured(8).isEmpty()) {
        const int oh = m.captured(9).toInt(), om = m.captured(10).toInt();
        if (oh > 23 || om > 59) return std::nullopt;
        offset = (oh * 3600 + om * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime t(date, QTime(hh, mm, ss), QTimeZone::utc());
    if (!t.isValid()) return std::nullopt;
    // Local time is UTC plus the offset, so the offset is subtracted: 12:00:00+02:00 has offset
    // 7200 and becomes 10:00:00Z, while 12:00:00-05:30 has -19800 and becomes 17:30:00Z.
    if (offset != 0) t = t.addSecs(-offset);
    // Only an instant that isoDate() can write back (a UTC year of four
    // digits): what decodes always encodes.
    const int year = t.date().year();
    // The digits can be in range while the instant is not: 9999-12-31T23:30:00-01:00 falls in UTC
    // year 10000 and is refused.
    if (year < 1 || year > 9999) return std::nullopt;
    return t;
}

// ---- Records -----------------------------------------------------------------

std::optional<Activity> decodeActivity(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    Activity a;
    // The chain stops at the first field that fails. By then `a` may be half filled, but it is
    // local and is dropped with the nullopt below.
    const bool ok = req(o, "id", a.id, readString) && req(o, "emoji", a.emoji, readString) &&
                    req(o, "name", a.name, readString) && req(o, "category", a.category, readString) &&
                    req(o, "how", a.how, readString) && req(o, "maxPerDay", a.maxPerDay, readInt) &&
                    opt(o, "minGap", a.minGap, readInt) && req(o, "from", a.from, readDouble) &&
                    req(o, "to", a.to, readDouble) && req(o, "weight", a.weight, readDouble) &&
                    opt(o, "groups", a.groups, readStringList) && opt(o, "anchor", a.anchor, readString) &&
                    opt(o, "soft", a.soft, readString) && opt(o, "next", a.next, readString) &&
                    opt(o, "daylight", a.daylight, readBool) && opt(o, "notFirst", a.notFirst, readBool) &&
                    opt(o, "seated", a.seated, readBool) && opt(o, "weeklyMax", a.weeklyMax, readInt) &&
                    opt(o, "months", a.months, readIntList) && opt(o, "endsDay", a.endsDay, readBool) &&
                    opt(o, "afterDay", a.afterDay, readBool) && opt(o, "days", a.days, readIntList) &&
                    opt(o, "off", a.off, readBool);
    if (!ok) return std::nullopt;
    return a;
}

// Uses the same keys as decodeActivity(); a required key renamed on one side only would make every
// newly written activity unreadable. The order of the calls has no effect on the output, as
// QJsonObject sorts its keys.
std::optional<QJsonObject> encodeActivity(const Activity &a) {
    Writer w;
    w.put("id", a.id);
    w.put("emoji", a.emoji);
    w.put("name", a.name);
    w.put("category", a.category);
    w.put("how", a.how);
    w.put("maxPerDay", a.maxPerDay);
    w.put("minGap", a.minGap);
    w.put("from", a.from);
    w.put("to", a.to);
    w.put("weight", a.weight);
    w.put("groups", a.groups);
    w.put("anchor", a.anchor);
    w.put("soft", a.soft);
    w.put("next", a.next);
    w.put("daylight", a.daylight);
    w.put("notFirst", a.notFirst);
    w.put("seated", a.seated);
    w.put("weeklyMax", a.weeklyMax);
    w.put("months", a.months);
    w.put("endsDay", a.endsDay);
    w.put("afterDay", a.afterDay);
    w.put("days", a.days);
    w.put("off", a.off);
    return w.result();
}

std::optional<Done> decodeDone(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    Done d;
    const bool ok = req(o, "id", d.id, readString) && req(o, "category", d.category, readString) &&
                    req(o, "at", d.at, readDate) && opt(o, "completed", d.completed, readBool) &&
                    opt(o, "note", d.note, readString) && opt(o, "skipped", d.skipped, readBool) &&
                    opt(o, "mins", d.mins, readDouble) && opt(o, "mess", d.mess, readInt);
    if (!ok) return std::nullopt;
    return d;
}

// Can fail on two fields: `at`, when isoDate() has no text for it, and `mins`, when it is present
// but not finite.
std::optional<QJsonObject> encodeDone(const Done &d) {
    Writer w;
    w.put("id", d.id);
    w.put("category", d.category);
    w.put("at", d.at);
    w.put("completed", d.completed);
    w.put("note", d.note);
    w.put("skipped", d.skipped);
    w.put("mins", d.mins);
    w.put("mess", d.mess);
    return w.result();
}

std::optional<GroupRule> decodeGroupRule(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    GroupRule r;
    if (!(req(o, "cap", r.cap, readInt) && opt(o, "gap", r.gap, readInt))) return std::nullopt;
    return r;
}

// Writes integers only, so no put() here can clear `ok`. The optional result gives the function
// the form encodeMap() expects of `encodeOne`.
std::optional<QJsonObject> encodeGroupRule(const GroupRule &r) {
    Writer w;
    w.put("cap", r.cap);
    w.put("gap", r.gap);
    return w.result();
}

std::optional<CategoryRule> decodeCategoryRule(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    CategoryRule r;
    if (!(req(o, "target", r.target, readInt) && req(o, "cap", r.cap, readInt))) return std::nullopt;
    return r;
}

std::optional<QJsonObject> encodeCategoryRule(const CategoryRule &r) {
    Writer w;
    w.put("target", r.target);
    w.put("cap", r.cap);
    return w.result();
}

namespace {

// Member names become the map's keys, and each value goes through `decodeOne`. An empty object
// gives an empty map. A bad value stops the loop with `out` partly filled, so callers must discard
// it on false; decodeCatalogObject() does so by dropping its local catalog.
template <typename T, typename F>
bool readRuleMap(const QJsonValue &v, QMap<QString, T> &out, F decodeOne) {
    if (!v.isObject()) return false;
    const QJsonObject o = v.toObject();
    out.clear();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::optional<T> r = decodeOne(it.value());
        if (!r) return false;
        out.insert(it.key(), *r);
    }
    return true;
}

bool readGroups(const QJsonValue &v, QMap<QString, GroupRule> &out) { return readRuleMap(v, out, decodeGroupRule); }
bool readCategories(const QJsonValue &v, QMap<QString, CategoryRule> &out) {
    return readRuleMap(v, out, decodeCategoryRule);
}

bool readActivities(const QJsonValue &v, QList<Activity> &out) {
    return readList<Activity>(v, out, readRecord<Activity, decodeActivity>);
}

// Each member encoded by `encodeOne`; nullopt when one of them cannot be.
template <typename T, typename F>
std::optional<QJsonObject> encodeMap(const QMap<QString, T> &map, F encodeOne) {
    QJsonObject out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::optional<QJsonObject> o = encodeOne(it.value());
        if (!o) return std::nullopt;
        out.insert(it.key(), *o);
    }
    return out;
}

// Keeps the list's order. An empty list gives an empty array, while a single element that cannot
// be encoded discards the whole result rather than being left out.
template <typename T, typename F>
std::optional<QJsonArray> encodeList(const QList<T> &list, F encodeOne) {
    QJsonArray out;
    for (const T &e : list) {
        const std::optional<QJsonObject> o = encodeOne(e);
        if (!o) return std::nullopt;
        out.append(*o);
    }
    return out;
}

}  // namespace

std::optional<Catalog> decodeCatalogObject(const QJsonValue &v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    Catalog c;
    const bool ok = req(o, "latitude", c.latitude, readDouble) && req(o, "longitude", c.longitude, readDouble) &&
                    opt(o, "horizon", c.horizon, readDoubleList) && req(o, "dayStart", c.dayStart, readDouble) &&
                    req(o, "dayEnd", c.dayEnd, readDouble) && req(o, "groups", c.groups, readGroups) &&
                    req(o, "categories", c.categories, readCategories) &&
                    req(o, "activities", c.activities, readActivities) &&
                    opt(o, "checklist", c.checklist, readStringList);
    if (!ok) return std::nullopt;
    return c;
}

std::optional<QJsonObject> encodeCatalogObject(const Catalog &c) {
    Writer w;
    w.put("latitude", c.latitude);
    w.put("longitude", c.longitude);
    w.put("horizon", c.horizon);
    w.put("dayStart", c.dayStart);
    w.put("dayEnd", c.dayEnd);

    const auto groups = encodeMap(c.groups, encodeGroupRule);
    const auto categories = encodeMap(c.categories, encodeCategoryRule);
    const auto activities = encodeList(c.activities, encodeActivity);
    // These failures must be checked by hand, since each nested encoder had its own Writer and
    // `w.ok` knows nothing of them.
    if (!groups || !categories || !activities) return std::nullopt;
    w.obj.insert(QStringLiteral("groups"), *groups);
    w.obj.insert(QStringLiteral("categories"), *categories);
    w.obj.insert(QStringLiteral("activities"), *activities);
    w.put("checklist", c.checklist);
    // Still needed after the check above: it catches a non-finite latitude, longitude, day limit
    // or horizon value.
    return w.result();
}

// ---- Files -------------------------------------------------------------------

std::optional<Catalog> decodeCatalog(const QByteArray &json) {
    const auto v = parseDocument(json);
    if (!v) return std::nullopt;
    return decodeCatalogObject(*v);
}

std::optional<QByteArray> encodeCatalog(const Catalog &catalog) {
    // QJsonObject keeps its members sorted by key, so the output is sorted.
    const auto o = encodeCatalogObject(catalog);
    if (!o) return std::nullopt;
    return QJsonDocument(*o).toJson(QJsonDocument::Indented);
}

std::optional<QList<Done>> decodeHistory(const QByteArray &json) {
    const auto v = parseDocument(json);
    QList<Done> out;
    if (!v || !readList<Done>(*v, out, readRecord<Done, decodeDone>)) return std::nullopt;
    return out;
}

// An empty history gives the text [], and one entry that cannot be encoded prevents the whole
// text, so no entry is dropped silently.
std::optional<QByteArray> encodeHistory(const QList<Done> &history) {
    const auto arr = encodeList(history, encodeDone);
    if (!arr) return std::nullopt;
    return QJsonDocument(*arr).toJson(QJsonDocument::Compact);
}
