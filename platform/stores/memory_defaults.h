#pragma once

#include "platform/defaults/defaults_store.h"

// A defaults store held in memory only: for tests, and for staging a copy of
// the real settings (the snapshot mode) without writing them back.
class MemoryDefaults final : public DefaultsStore {
public:
    MemoryDefaults() = default;
    // A copy of every key of another store.
    explicit MemoryDefaults(const DefaultsStore &from);

    std::optional<DefaultsValue> value(const QString &key) const override;
    void setValue(const QString &key, const DefaultsValue &v) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

    // How many stores and removals actually changed something (tests use it to
    // see that an unchanged write costs nothing).
    int changes() const { return changes_; }

private:
    DefaultsMap values_;
    int changes_ = 0;
};
