#pragma once
// The day lock (reset day, evening, daily capacity of blocks) and the week's
// count of full days.

#include "engine/cal.h"
#include "engine/records.h"

#include <QSet>

namespace Engine {

// The records on the local day of `on` whose `skipped` is not true.
int blocks(const QList<Done> &history, const QDateTime &on, const Cal &cal = Cal::current());

// First rule that holds: `now` not in `workdays` (1 = Sunday … 7 = Saturday):
// reset; `endHour` ≤ clock hour: evening; today's blocks ≥ `cap`: capacity(n);
// otherwise no lock.
std::optional<DayLock> lock(const QList<Done> &history, const QDateTime &now, int cap, const QSet<int> &workdays,
                            double endHour = 24.0, const Cal &cal = Cal::current());

struct FullDays {
    int full = 0;      // workdays this week that reached the capacity
    int workdays = 0;  // workdays this week so far (Monday through today)
    bool operator==(const FullDays &) const = default;
};

// Over the days from this week's Monday through today (whatever the calendar's
// first weekday): how many are workdays, and how many of those reached `cap`.
FullDays fullDaysThisWeek(const QList<Done> &history, const QDateTime &now, int cap, const QSet<int> &workdays,
                          const Cal &cal = Cal::current());

}  // namespace Engine
