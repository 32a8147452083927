#include "engine/cal.h"

Cal::Cal(const QTimeZone &zone) : zone_(zone.isValid() ? zone : QTimeZone::utc()) {}

Cal Cal::current() { return Cal(QTimeZone::systemTimeZone()); }

Cal Cal::utc() { return Cal(QTimeZone::utc()); }

QDateTime Cal::local(const QDateTime &t) const { return t.toTimeZone(zone_); }

QDate Cal::date(const QDateTime &t) const { return local(t).date(); }

int Cal::weekdayOf(const QDate &d) {
    return d.dayOfWeek() % 7 + 1;  // Qt: Monday 1 … Sunday 7
}

int Cal::weekday(const QDateTime &t) const { return weekdayOf(date(t)); }

int Cal::month(const QDateTime &t) const { return date(t).month(); }

double Cal::hourOf(const QDateTime &t) const {
    const QTime c = local(t).time();
    if (!c.isValid()) return 0.0;
    return c.hour() + c.minute() / 60.0 + c.second() / 3600.0;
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
    return QDateTime(d, l.time(), QTimeZone::utc()).addSecs(-before);
}

bool Cal::sameDay(const QDateTime &a, const QDateTime &b) const { return date(a) == date(b); }

QString Cal::dayKey(const QDateTime &t) const { return date(t).toString(QStringLiteral("yyyy-MM-dd")); }
