/*
 * Reads instants as local days and clock times of one zone, and turns local dates back into UTC
 * instants. Dates and hours come from integer arithmetic on the zone's offset, which is cached
 * with the stretch of time it holds for. Day starts and moves by days use Qt's zone-aware
 * date-times instead, since they must cope with clock times that a day skips. Const methods update
 * the cache without a lock, so sharing one object between threads needs locking outside.
 */
#include "engine/cal.h"

#include <limits>

namespace {
constexpr qint64 kDayMs = 86400 * 1000;
const QDate kEpochDay(1970, 1, 1);

// Division in C++ rounds toward zero, which would put instants before 1970 on the wrong day. For
// -1 ms the quotient 0 is lowered to day -1, leaving 86399999 ms into that day.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

Cal::Cal(const QTimeZone &zone) : zone_(zone.isValid() ? zone : QTimeZone::utc()) {}

Cal Cal::current() { return Cal(QTimeZone::systemTimeZone()); }

Cal Cal::utc() { return Cal(QTimeZone::utc()); }

QDateTime Cal::local(const QDateTime &t) const { return t.toTimeZone(zone_); }

int Cal::offsetAt(qint64 ms) const {
    // The span starts out empty (0 to 0), so the first reading always goes on to the zone lookup.
    if (ms >= span_.fromMs && ms < span_.toMs) return span_.offsetSecs;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    OffsetSpan s;
    s.offsetSecs = zone_.offsetFromUtc(at);
    s.fromMs = std::numeric_limits<qint64>::min();
    s.toMs = std::numeric_limits<qint64>::max();
    // previousTransition looks strictly before its argument; the added millisecond makes an
    // instant exactly on a change belong to the stretch that the change begins.
    if (zone_.hasTransitions()) {
        // The last change at or before the instant, and the next one after it.
        const QTimeZone::OffsetData before = zone_.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData after = zone_.nextTransition(at);
        // Without a valid transition on a side, that side keeps its extreme value and the stretch
        // stays open there.
        if (before.atUtc.isValid()) s.fromMs = before.atUtc.toMSecsSinceEpoch();
        if (after.atUtc.isValid()) s.toMs = after.atUtc.toMSecsSinceEpoch();
    }
    if (s.fromMs <= ms && ms < s.toMs) span_ = s;
    return s.offsetSecs;
}

Cal::LocalReading Cal::read(const QDateTime &t) const {
    const qint64 ms = t.toMSecsSinceEpoch();
    const qint64 local = ms + qint64(offsetAt(ms)) * 1000;
    // At an offset of 3600 s, 23:30 UTC on day 0 is 84600000 + 3600000 = 88200000 ms, which gives
    // day 1 and 1800000 ms, or 00:30.
    const qint64 day = floorDiv(local, kDayMs);
    return {day, local - day * kDayMs};
}

QDate Cal::date(const QDateTime &t) const {
    if (!t.isValid()) return {};
    return kEpochDay.addDays(read(t).day);
}

int Cal::weekdayOf(const QDate &d) {
    // Sunday: 7 % 7 + 1 = 1; Monday: 2; Saturday: 7.
    return d.dayOfWeek() % 7 + 1;  // Qt: Monday 1 … Sunday 7
}

int Cal::weekday(const QDateTime &t) const { return weekdayOf(date(t)); }

int Cal::month(const QDateTime &t) const { return date(t).month(); }

double Cal::hourOf(const QDateTime &t) const {
    if (!t.isValid()) return 0.0;
    const qint64 secs = read(t).msOfDay / 1000;
    // The whole hours and minutes rely on integer division: 45015 s gives 12 + 30/60 + 15/3600.
    return secs / 3600 + (secs / 60 % 60) / 60.0 + (secs % 60) / 3600.0;
}

QDateTime Cal::startOfDay(const QDateTime &t) const { return startOfDate(date(t)); }

QDateTime Cal::startOfDate(const QDate &d) const { return d.startOfDay(zone_).toUTC(); }

QDateTime Cal::addDays(const QDateTime &t, int n) const {
    const QDateTime l = local(t);
    const QDate d = l.date().addDays(n);
    if (!d.isValid()) return {};
    const QDateTime moved(d, l.time(), zone_);
    if (moved.isValid()) return moved.toUTC();
    // The clock time falls into a gap (clocks moved forward): read it with the
    // offset before the gap, which lands as far past the gap as it was into it.
    const QDateTime dayStart = d.startOfDay(zone_);
    if (!dayStart.isValid()) return {};
    const int before = zone_.offsetFromUtc(dayStart);
    // With one hour ahead of UTC before a jump from 02:00 to 03:00, 02:30 becomes 01:30 UTC, which
    // reads as 03:30 after the jump.
    return QDateTime(d, l.time(), QTimeZone::utc()).addSecs(-before);
}

bool Cal::sameDay(const QDateTime &a, const QDateTime &b) const { return date(a) == date(b); }

QString Cal::dayKey(const QDateTime &t) const {
    const QDate d = date(t);
    // Four-digit years are written digit by digit, without the format parser.
    const int y = d.year(), m = d.month(), day = d.day();
    // The digit arithmetic below holds exactly four year digits, so other years go to the general
    // formatter, as does an invalid date, whose year is 0.
    if (y < 1000 || y > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
    const QChar key[10] = {QChar(u'0' + y / 1000),
                           QChar(u'0' + y / 100 % 10),
                           QChar(u'0' + y / 10 % 10),
                           QChar(u'0' + y % 10),
                           QChar(u'-'),
                           QChar(u'0' + m / 10),
                           QChar(u'0' + m % 10),
                           QChar(u'-'),
                           QChar(u'0' + day / 10),
                           QChar(u'0' + day % 10)};
    return QString(key, 10);
}
