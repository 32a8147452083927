#include "platform/badge/badge_signal.h"

#include <QRegularExpression>

BadgeSignal badgeSignalFor(const QString &badge) {
    static const QRegularExpression countdown(QStringLiteral("^(\\d+):(\\d\\d)$"));
    static const QRegularExpression number(QStringLiteral("^(\\d+)[sm]?$"));
    const QString t = badge.trimmed();
    BadgeSignal s;
    if (const auto m = countdown.match(t); m.hasMatch()) {
        s.countVisible = true;
        s.count = m.captured(1).toLongLong() + (m.captured(2).toInt() > 0 ? 1 : 0);
    } else if (const auto n = number.match(t); n.hasMatch()) {
        s.countVisible = true;
        s.count = n.captured(1).toLongLong();
    }
    return s;
}

QVariantMap launcherEntryProperties(const BadgeSignal &s) {
    return {{QStringLiteral("count"), QVariant::fromValue<qint64>(s.count)},
            {QStringLiteral("count-visible"), s.countVisible},
            {QStringLiteral("progress-visible"), false},
            {QStringLiteral("urgent"), false}};
}
