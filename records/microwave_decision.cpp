/*
 * Builds the three kinds of stare decision and compares them. Each factory fills only its own
 * case's fields and leaves the others at their defaults. Equality reads `kind`, `stareSeconds` and
 * the fields of that case, so a value left in another case's field makes no difference.
 */
#include "records/microwave_decision.h"

MicrowaveDecision MicrowaveDecision::idle(qint64 keystrokesPerMin, double stareSeconds) {
    MicrowaveDecision d;
    d.kind = Kind::idle;
    d.keystrokesPerMin = keystrokesPerMin;
    d.stareSeconds = stareSeconds;
    return d;
}

MicrowaveDecision MicrowaveDecision::warning(qint64 secondsLeft, QString headline, QString subline,
                                             double stareSeconds) {
    MicrowaveDecision d;
    d.kind = Kind::warning;
    d.secondsLeft = secondsLeft;
    d.headline = std::move(headline);
    d.subline = std::move(subline);
    d.stareSeconds = stareSeconds;
    return d;
}

MicrowaveDecision MicrowaveDecision::triggerBreak(qint64 breakMinutes, double stareSeconds) {
    MicrowaveDecision d;
    d.kind = Kind::triggerBreak;
    d.breakMinutes = breakMinutes;
    d.stareSeconds = stareSeconds;
    return d;
}

// For example, idle(0, 0) equals a default-made decision, while two warnings with 5 and 4 seconds
// left differ.
bool MicrowaveDecision::operator==(const MicrowaveDecision &o) const {
    if (kind != o.kind || stareSeconds != o.stareSeconds) return false;
    switch (kind) {
        case Kind::idle:
            return keystrokesPerMin == o.keystrokesPerMin;
        case Kind::warning:
            return secondsLeft == o.secondsLeft && headline == o.headline && subline == o.subline;
        case Kind::triggerBreak:
            return breakMinutes == o.breakMinutes;
    }
    // Reached only if `kind` holds none of the named values.
    return false;
}
