#pragma once

#include "platform/core/clock.h"

#include <QTimeZone>

// A clock that moves only when a test (or FakeScheduler) moves it, at
// millisecond steps. Builds with Qt 6.4 (Qt::UTC rather than QTimeZone::UTC).
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1765526400, Qt::UTC)) : t_(start.toUTC()) {}
    QDateTime now() const override { return t_; }
    void set(const QDateTime &t) { t_ = t.toUTC(); }
    void advanceMs(qint64 ms) { t_ = t_.addMSecs(ms); }
    void advance(double seconds) { advanceMs(qint64(seconds * 1000.0)); }

private:
    QDateTime t_;
};
