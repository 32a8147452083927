#pragma once

#include <QDateTime>

// Where "now" comes from. Every layer asks a Clock instead of the system, so a
// test can run a whole day on a fake clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // UTC
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
