/*
 * Builds the typed reads on top of the virtual value(), and holds the comparison and storing rules
 * for a map of settings. A typed read fetches the variant and lookup() checks which type it holds,
 * so a concrete store supplies only untyped access. storeDefaultsValue() relies on
 * sameDefaultsValue() to tell a real change from a repeated write.
 */
#include "platform/defaults/defaults_store.h"

#include <cmath>

namespace {

template <class T>
DefaultsLookup<T> lookup(const DefaultsStore &s, const QString &key) {
    DefaultsLookup<T> r;
    const auto v = s.value(key);
    if (!v) return r;
    // Nothing is converted: an integer 1 read as a Boolean gives wrongType, not true.
    if (const T *t = std::get_if<T>(&*v)) {
        r.state = DefaultsLookup<T>::State::found;
        r.value = *t;
    } else {
        r.state = DefaultsLookup<T>::State::wrongType;
    }
    return r;
}

}  // namespace

DefaultsLookup<bool> DefaultsStore::boolean(const QString &key) const { return lookup<bool>(*this, key); }
DefaultsLookup<qint64> DefaultsStore::integer(const QString &key) const { return lookup<qint64>(*this, key); }
DefaultsLookup<QString> DefaultsStore::string(const QString &key) const { return lookup<QString>(*this, key); }
DefaultsLookup<QStringList> DefaultsStore::stringList(const QString &key) const {
    return lookup<QStringList>(*this, key);
}
DefaultsLookup<QByteArray> DefaultsStore::data(const QString &key) const { return lookup<QByteArray>(*this, key); }
DefaultsLookup<QDateTime> DefaultsStore::date(const QString &key) const { return lookup<QDateTime>(*this, key); }
DefaultsLookup<QJsonObject> DefaultsStore::object(const QString &key) const { return lookup<QJsonObject>(*this, key); }
DefaultsLookup<QJsonArray> DefaultsStore::array(const QString &key) const { return lookup<QJsonArray>(*this, key); }

DefaultsLookup<double> DefaultsStore::number(const QString &key) const {
    // An integer 3 comes back as 3.0; beyond 2^53 the conversion may round. Otherwise the second
    // lookup tells missing from wrongType.
    const auto i = integer(key);
    if (i.found()) return {DefaultsLookup<double>::State::found, double(i.value)};
    return lookup<double>(*this, key);
}

bool sameDefaultsValue(const DefaultsValue &a, const DefaultsValue &b) {
    if (a.index() != b.index()) return false;
    if (const double *x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return (std::isnan(*x) && std::isnan(y)) || *x == y;
    }
    if (const QDateTime *x = std::get_if<QDateTime>(&a)) {
        const QDateTime &y = std::get<QDateTime>(b);
        // Two invalid dates are equal, an invalid and a valid one never. Instants compare in
        // milliseconds, so 12:00 UTC equals 14:00 at +02:00.
        return x->isValid() == y.isValid() && (!x->isValid() || x->toMSecsSinceEpoch() == y.toMSecsSinceEpoch());
    }
    return a == b;
}

std::optional<DefaultsValue> findDefaultsValue(const DefaultsMap &values, const QString &key) {
    auto it = values.constFind(key);
    if (it == values.cend()) return std::nullopt;
    return *it;
}

bool storeDefaultsValue(DefaultsMap &values, const QString &key, const DefaultsValue &v) {
    auto it = values.find(key);
    // Compared before the conversion to UTC, which is harmless because dates compare by instant.
    if (it != values.end() && sameDefaultsValue(*it, v)) return false;
    DefaultsValue stored = v;
    if (auto *d = std::get_if<QDateTime>(&stored)) *d = d->toUTC();
    values.insert(key, stored);
    return true;
}
