/*
 * Keeps settings in a map in memory, which can start as a copy of another store, and counts in
 * changes_ the writes and removals that altered it.
 */
#include "platform/defaults/memory_defaults.h"

MemoryDefaults::MemoryDefaults(const DefaultsStore &from) {
    for (const QString &k : from.keys())
        if (auto v = from.value(k)) values_.insert(k, *v);
}

std::optional<DefaultsValue> MemoryDefaults::value(const QString &key) const {
    auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    return *it;
}

void MemoryDefaults::setValue(const QString &key, const DefaultsValue &v) {
    auto it = values_.find(key);
    // Leaves before the count goes up, so repeating a write is not a change.
    if (it != values_.end() && sameDefaultsValue(*it, v)) return;
    DefaultsValue stored = v;
    if (auto *d = std::get_if<QDateTime>(&stored)) *d = d->toUTC();
    values_.insert(key, stored);
    ++changes_;
}

void MemoryDefaults::remove(const QString &key) {
    if (values_.remove(key)) ++changes_;
}

QStringList MemoryDefaults::keys() const { return values_.keys(); }
