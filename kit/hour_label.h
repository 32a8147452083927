#pragma once
// The 12-hour label of an hour of the day: 0 and below "Midnight", 24 and above
// "Midnight (end)", otherwise "h:mm AM" / "h:mm PM" with the minutes cut, not
// rounded (7.75 gives "7:45 AM", 0.1 gives "12:06 AM").

#include <QString>

#include <cmath>

inline QString hourLabel(double x) {
    if (x <= 0) return QStringLiteral("Midnight");
    if (x >= 24) return QStringLiteral("Midnight (end)");
    const int h = int(std::trunc(x));
    // A hair over, so that 0.1 × 60 (5.999…) still reads 6 minutes.
    const int min = int(std::trunc((x - h) * 60 + 1e-9));
    const int shown = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(shown)
        .arg(min, 2, 10, QLatin1Char('0'))
        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
