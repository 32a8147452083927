#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// One stored setting. The type a value was stored with survives a save and a
// load, so a reader can tell "missing" from "stored with another type".
using DefaultsValue =
    std::variant<bool, qint64, double, QString, QStringList, QByteArray, QDateTime, QJsonObject, QJsonArray>;

// The answer of a typed read: the value, or why there is none.
template <class T>
struct DefaultsLookup {
    enum class State { found, missing, wrongType };
    State state = State::missing;
    T value{};

    bool found() const { return state == State::found; }
    bool missing() const { return state == State::missing; }
    bool wrongType() const { return state == State::wrongType; }
    std::optional<T> opt() const { return found() ? std::optional<T>(value) : std::nullopt; }
    T valueOr(T fallback) const { return found() ? value : std::move(fallback); }
};

// A small typed key-value store for settings ("defaults"). Main thread only.
// Reads are strict: an integer read finds only values stored as integers, a
// Boolean read only Booleans. The one widening is `number()`, which also takes
// an integer (a number is a number).
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    virtual std::optional<DefaultsValue> value(const QString &key) const = 0;
    // Stores the value; storing what is already there changes nothing.
    virtual void setValue(const QString &key, const DefaultsValue &v) = 0;
    virtual void remove(const QString &key) = 0;
    virtual QStringList keys() const = 0;

    bool contains(const QString &key) const { return value(key).has_value(); }

    DefaultsLookup<bool> boolean(const QString &key) const;
    DefaultsLookup<qint64> integer(const QString &key) const;
    DefaultsLookup<double> number(const QString &key) const;
    DefaultsLookup<QString> string(const QString &key) const;
    DefaultsLookup<QStringList> stringList(const QString &key) const;
    DefaultsLookup<QByteArray> data(const QString &key) const;
    DefaultsLookup<QDateTime> date(const QString &key) const;
    DefaultsLookup<QJsonObject> object(const QString &key) const;
    DefaultsLookup<QJsonArray> array(const QString &key) const;

    void setBool(const QString &key, bool v) { setValue(key, DefaultsValue(v)); }
    void setInt(const QString &key, qint64 v) { setValue(key, DefaultsValue(v)); }
    void setDouble(const QString &key, double v) { setValue(key, DefaultsValue(v)); }
    void setString(const QString &key, const QString &v) { setValue(key, DefaultsValue(v)); }
    void setStringList(const QString &key, const QStringList &v) { setValue(key, DefaultsValue(v)); }
    void setData(const QString &key, const QByteArray &v) { setValue(key, DefaultsValue(v)); }
    void setDate(const QString &key, const QDateTime &v) { setValue(key, DefaultsValue(v.toUTC())); }
    void setObject(const QString &key, const QJsonObject &v) { setValue(key, DefaultsValue(v)); }
    void setArray(const QString &key, const QJsonArray &v) { setValue(key, DefaultsValue(v)); }
};

// Values compare by type and content; dates by instant. NaN equals NaN here, so
// storing it twice is no change.
bool sameDefaultsValue(const DefaultsValue &a, const DefaultsValue &b);

// The value map the stores keep, with the two rules they share.
using DefaultsMap = QMap<QString, DefaultsValue>;
std::optional<DefaultsValue> findDefaultsValue(const DefaultsMap &values, const QString &key);
// Stores `v` (a date as UTC) unless an equal value is there already; returns
// whether the map changed.
bool storeDefaultsValue(DefaultsMap &values, const QString &key, const DefaultsValue &v);
