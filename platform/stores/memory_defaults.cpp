/*
 * Answers settings from a map and counts the calls that altered it.
 */
#include "platform/stores/memory_defaults.h"

MemoryDefaults::MemoryDefaults(const DefaultsStore &from) {
    // Filled directly and not through setValue(), so the copy itself leaves changes_ at 0.
    for (const QString &k : from.keys())
        if (auto v = from.value(k)) values_.insert(k, *v);
}

std::optional<DefaultsValue> MemoryDefaults::value(const QString &key) const { return findDefaultsValue(values_, key); }

void MemoryDefaults::setValue(const QString &key, const DefaultsValue &v) {
    if (storeDefaultsValue(values_, key, v)) ++changes_;
}

void MemoryDefaults::remove(const QString &key) {
    if (values_.remove(key)) ++changes_;
}

QStringList MemoryDefaults::keys() const { return values_.keys(); }
