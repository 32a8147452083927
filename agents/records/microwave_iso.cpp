/*
 * Converts dates between ISO 8601 text, JSON strings and UTC date-times. Parsing demands a full
 * date, time and zone, and brings the result to UTC. Writing drops the fraction of a second, so a
 * round trip keeps whole seconds.
 */
#include "agents/records/microwave_iso.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace MicrowaveISO {

std::optional<QDateTime> parseDate(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (m.hasCaptured(7) && !m.captured(7).isEmpty()) {
        // Padded or cut to three digits, without rounding: "5" becomes 500 ms and "1239" becomes
        // 123 ms.
        const QString frac = (m.captured(7) + QStringLiteral("00")).left(3);
        ms = frac.toInt();
    }
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern checks just the number of digits; month 13 or second 60 is refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        const int hh = zone.mid(1, 2).toInt();
        const int mm = zone.mid(4, 2).toInt();
        if (hh > 23 || mm > 59) return std::nullopt;
        // "-05:30" gives -(5 × 3600 + 30 × 60) = -19800 seconds, so 12:00 there becomes 17:30 UTC.
        offset = (hh * 3600 + mm * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime local(date, time, QTimeZone(offset));
    if (!local.isValid()) return std::nullopt;
    return local.toUTC();
}

QString formatDate(const QDateTime &t) {
    QDateTime u = t.toUTC();
    u.setTime(QTime(u.time().hour(), u.time().minute(), u.time().second()));
    return u.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// `error` may be null, and it is left untouched on success.
std::optional<QDateTime> decodeDate(const QJsonValue &v, QString *error) {
    if (!v.isString()) {
        if (error) *error = QStringLiteral("Expected an ISO8601 date string");
        return std::nullopt;
    }
    auto d = parseDate(v.toString());
    if (!d && error) *error = QStringLiteral("Invalid ISO8601 date: ") + v.toString();
    return d;
}

QJsonValue encodeDate(const QDateTime &t) { return formatDate(t); }

}  // namespace MicrowaveISO
