#pragma once
// A clock the screen tests move by hand.

#include "platform/core/clock.h"

class TestClock final : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC)) : t_(start) {}
    QDateTime now() const override { return t_; }
    void advance(double seconds) { t_ = t_.addMSecs(qint64(seconds * 1000.0)); }

private:
    QDateTime t_;
};
