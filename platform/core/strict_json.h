#pragma once

// Strict readers of JSON values, shared by every record codec: a reader takes
// one value and fills its target, or answers false for a value of another type.
// `req` reads a required member (missing or null fails); `opt` an optional one
// (missing or null leaves it absent, any other wrong type fails).

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace StrictJson {

inline bool readString(const QJsonValue &v, QString &out) {
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

inline bool readBool(const QJsonValue &v, bool &out) {
    if (!v.isBool()) return false;
    out = v.toBool();
    return true;
}

inline bool readDouble(const QJsonValue &v, double &out) {
    if (!v.isDouble()) return false;
    out = v.toDouble();
    return true;
}

// A whole number only: toInteger falls back to its default when the number is
// no exact 64-bit integer, and two different defaults tell that apart.
inline bool readInt(const QJsonValue &v, qint64 &out) {
    if (!v.isDouble()) return false;
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b) return false;
    out = a;
    return true;
}

// Every element must read; one that doesn't fails the list.
template <typename T, typename F>
bool readList(const QJsonValue &v, QList<T> &out, F readOne) {
    if (!v.isArray()) return false;
    const QJsonArray arr = v.toArray();
    out.clear();
    out.reserve(arr.size());
    for (const QJsonValue &e : arr) {
        T item{};
        if (!readOne(e, item)) return false;
        out.append(std::move(item));
    }
    return true;
}

inline bool readStringList(const QJsonValue &v, QStringList &out) { return readList<QString>(v, out, readString); }
inline bool readIntList(const QJsonValue &v, QList<qint64> &out) { return readList<qint64>(v, out, readInt); }
inline bool readDoubleList(const QJsonValue &v, QList<double> &out) { return readList<double>(v, out, readDouble); }

// A whole-record decoder (`std::optional<T> decode(const QJsonValue &)`) in the reader form.
template <typename T, std::optional<T> (*decode)(const QJsonValue &)>
bool readRecord(const QJsonValue &v, T &out) {
    std::optional<T> r = decode(v);
    if (r) out = std::move(*r);
    return r.has_value();
}

template <typename T, typename F>
bool req(const QJsonObject &o, const char *key, T &out, F read) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return false;
    return read(v, out);
}

template <typename T, typename F>
bool opt(const QJsonObject &o, const char *key, std::optional<T> &out, F read) {
    const QJsonValue v = o.value(QLatin1String(key));
    out.reset();
    if (v.isUndefined() || v.isNull()) return true;
    T value{};
    if (!read(v, value)) return false;
    out = std::move(value);
    return true;
}

}  // namespace StrictJson
