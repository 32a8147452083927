#pragma once

#include <QString>

// The stare state machine's answer on one tick: nothing to do, show the warning
// panel, or start a break of a given length. Two decisions are equal when they
// are the same case with equal payloads (reals compared exactly).
struct MicrowaveDecision {
    enum class Kind { idle, warning, triggerBreak };

    Kind kind = Kind::idle;
    // idle
    qint64 keystrokesPerMin = 0;
    // warning
    qint64 secondsLeft = 0;
    QString headline;
    QString subline;
    // triggerBreak
    qint64 breakMinutes = 0;
    // every case
    double stareSeconds = 0;

    static MicrowaveDecision idle(qint64 keystrokesPerMin, double stareSeconds);
    static MicrowaveDecision warning(qint64 secondsLeft, QString headline, QString subline, double stareSeconds);
    static MicrowaveDecision triggerBreak(qint64 breakMinutes, double stareSeconds);

    bool isIdle() const { return kind == Kind::idle; }
    bool isWarning() const { return kind == Kind::warning; }
    bool isTriggerBreak() const { return kind == Kind::triggerBreak; }

    bool operator==(const MicrowaveDecision &o) const;
};
