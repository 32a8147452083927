/*
 * Subtracts calendar dates, not hours, so an evening seen the next morning is already "1d".
 */
#include "brief/ago.h"

QString agoText(const std::optional<QDateTime> &date, const QDateTime &now, const Cal &cal) {
    if (!date) return QStringLiteral("today");
    const qint64 days = cal.date(*date).daysTo(cal.date(now));
    if (days == 0) return QStringLiteral("today");
    return QString::number(days) + QLatin1Char('d');
}
