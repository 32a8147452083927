#pragma once

#include "platform/core/clock.h"

// A clock that only moves when the test moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1765526400, QTimeZone::UTC))
        : t_(start.toUTC()) {}
    QDateTime now() const override { return t_; }
    void set(const QDateTime& t) { t_ = t.toUTC(); }
    void advanceMs(qint64 ms) { t_ = t_.addMSecs(ms); }
    void advance(double seconds) { advanceMs(qint64(seconds * 1000.0)); }

private:
    QDateTime t_;
};
