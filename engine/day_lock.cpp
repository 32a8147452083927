/*
 * Counts the blocks done on a local day and derives from that count both the current lock and the
 * week's full days. The lock looks at the history last, once the workday and evening rules have
 * let the instant through.
 */
#include "engine/day_lock.h"

int Engine::blocks(const QList<Done> &history, const QDateTime &on, const Cal &cal) {
    const QDate date = cal.date(on);
    const qint64 start = cal.startOfDate(date).toMSecsSinceEpoch();
    // The day ends where the next local date starts, since a day with a clock change does not last
    // 24 hours.
    const qint64 end = cal.startOfDate(date.addDays(1)).toMSecsSinceEpoch();
    int n = 0;
    for (const Done &d : history) {
        const qint64 t = d.at.toMSecsSinceEpoch();
        if (t >= start && t < end && !d.skipped.value_or(false)) ++n;
    }
    return n;
}

std::optional<DayLock> Engine::lock(const QList<Done> &history, const QDateTime &now, int cap,
                                    const QSet<int> &workdays, double endHour, const Cal &cal) {
    if (!workdays.contains(cal.weekday(now))) return DayLock::reset();
    if (endHour <= cal.hourOf(now)) return DayLock::evening();
    const int n = blocks(history, now, cal);
    if (n >= cap) return DayLock::capacity(n);
    return std::nullopt;
}

Engine::FullDays Engine::fullDaysThisWeek(const QList<Done> &history, const QDateTime &now, int cap,
                                          const QSet<int> &workdays, const Cal &cal) {
    FullDays result;
    // Monday (2) gives 0 and Sunday (1) gives 6, so a Sunday looks back over the whole week.
    const int sinceMonday = (cal.weekday(now) + 5) % 7;
    for (int i = 0; i <= sinceMonday; ++i) {
        const QDateTime day = cal.addDays(now, -i);
        if (!day.isValid()) continue;
        if (!workdays.contains(cal.weekday(day))) continue;
        ++result.workdays;
        if (blocks(history, day, cal) >= cap) ++result.full;
    }
    return result;
}
