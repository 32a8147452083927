#include "platform/badge/badge_signal.h"

namespace {

// One or more ASCII digits and nothing else.
bool digitsOnly(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

// Read by hand, not by a pattern: a countdown's badge changes every second.
BadgeSignal badgeSignalFor(const QString &badge) {
    const QString t = badge.trimmed();
    BadgeSignal s;
    if (const qsizetype colon = t.indexOf(u':'); colon >= 0) {
        // "m:ss": the minutes, rounded up by any second.
        const QStringView minutes = QStringView(t).left(colon), seconds = QStringView(t).mid(colon + 1);
        if (digitsOnly(minutes) && seconds.size() == 2 && digitsOnly(seconds)) {
            s.countVisible = true;
            s.count = minutes.toLongLong() + (seconds.toInt() > 0 ? 1 : 0);
        }
        return s;
    }
    // "24", "24s" or "24m": the number.
    QStringView number(t);
    if (number.endsWith(u's') || number.endsWith(u'm')) number.chop(1);
    if (digitsOnly(number)) {
        s.countVisible = true;
        s.count = number.toLongLong();
    }
    return s;
}

QVariantMap launcherEntryProperties(const BadgeSignal &s) {
    return {{QStringLiteral("count"), QVariant::fromValue<qint64>(s.count)},
            {QStringLiteral("count-visible"), s.countVisible},
            {QStringLiteral("progress-visible"), false},
            {QStringLiteral("urgent"), false}};
}
