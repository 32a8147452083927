#pragma once

#include "platform/core/keep_awake.h"

#include <QSet>

// Counts begins and ends and knows which tokens are still held.
class FakeKeepAwake final : public KeepAwake {
public:
    quint64 begin(const QString &reason) override {
        ++begun;
        lastReason = reason;
        held.insert(++next_);
        return next_;
    }
    void end(quint64 token) override {
        if (held.remove(token))
            ++ended;
        else
            ++strayEnds;
    }
    bool isHeld() const { return !held.isEmpty(); }

    int begun = 0;
    int ended = 0;
    int strayEnds = 0;  // end() with a token that was not held
    QString lastReason;
    QSet<quint64> held;

private:
    quint64 next_ = 0;
};
