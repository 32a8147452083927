/*
 * Reads and writes ISO 8601 timestamps, as text and as JSON values. parseDate() checks the fixed
 * columns by hand, then an optional fraction, then the zone, and returns UTC. formatDate() writes
 * UTC in whole seconds, so reading accepts more than writing produces:
 * "2025-03-01T14:05:09.250+01:00" is written back as "2025-03-01T13:05:09Z".
 */
#include "records/microwave_iso.h"

#include <QTimeZone>

namespace MicrowaveISO {

namespace {

// ASCII digits only, because digitsAt() gets the value by subtracting '0'; QChar::isDigit() would
// let in digits of other scripts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The number written by the `count` digits at `at`, or -1 where one is not a digit.
int digitsAt(const QString &text, qsizetype at, qsizetype count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isDigit(text.at(i))) return -1;
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    return value;
}

}  // namespace

// "2025-03-01T14:05:09Z", "2025-03-01T14:05:09.250+01:00": a fraction of any length,
// and a zone that is "Z" or a signed hours:minutes offset.
std::optional<QDateTime> parseDate(const QString &text) {
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    // Passing this also proves at least 19 characters, since the seconds end at column 18, so the
    // separator lookups below stay in range.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    if (text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    qsizetype at = 19;
    int ms = 0;
    if (at < text.size() && text.at(at) == u'.') {
        const qsizetype from = ++at;
        while (at < text.size() && isDigit(text.at(at))) ++at;
        if (at == from) return std::nullopt;
        // Takes exactly three digits, padding with zeros and cutting without rounding: ".5" gives
        // 500 and ".2509" gives 250.
        for (qsizetype i = from; i < from + 3; ++i) ms = ms * 10 + (i < at ? text.at(i).unicode() - u'0' : 0);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // Refuses dates such as 30 February, and a leap second written as 60.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    // Both zone forms must end the text exactly, so trailing characters are refused.
    if (at + 1 == text.size() && text.at(at) == u'Z') {
        offset = 0;
    } else if (at + 6 == text.size() && (text.at(at) == u'+' || text.at(at) == u'-') && text.at(at + 3) == u':') {
        const int hh = digitsAt(text, at + 1, 2), mm = digitsAt(text, at + 4, 2);
        if (hh < 0 || mm < 0 || hh > 23 || mm > 59) return std::nullopt;
        // "+01:00" gives 3600 and "-05:30" gives -19800 seconds.
        offset = (hh * 3600 + mm * 60) * (text.at(at) == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDateTime local(date, time, QTimeZone(offset));
    // QTimeZone takes a narrower range of offsets than the check above; one it refuses makes the
    // date invalid here.
    if (!local.isValid()) return std::nullopt;
    // Only an instant whose UTC year has four digits (0001 to 9999), as every
    // writer writes it: what decodes always encodes.
    const QDateTime utc = local.toUTC();
    // "0001-01-01T00:00:00+01:00" fails here, since in UTC it falls in the year before.
    if (utc.date().year() < 1 || utc.date().year() > 9999) return std::nullopt;
    return utc;
}

QString formatDate(const QDateTime &t) {
    QDateTime u = t.toUTC();
    // Drops the milliseconds without rounding: 09.999 is written as 09.
    u.setTime(QTime(u.time().hour(), u.time().minute(), u.time().second()));
    return u.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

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
