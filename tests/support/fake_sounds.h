#pragma once

#include "platform/core/sounds.h"

#include <QStringList>

// Records every sound asked for, in order.
class FakeSounds final : public Sounds {
public:
    void play(const QString &name, bool restart) override {
        played << name;
        if (restart) restarted << name;
    }
    int count(const QString &name) const { return int(played.count(name)); }
    void clear() { played.clear(), restarted.clear(); }

    QStringList played;
    QStringList restarted;  // the subset played with restart
};
