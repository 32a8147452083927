#pragma once

#include "platform/calstore/cal_store.h"

#include <QList>
#include <QString>
#include <map>
#include <vector>

// The bound on the occurrences one query of the calendar store hands out,
// shared between the calendars asked: each has the same share, and what one
// leaves of its share goes to the others, so no calendar's many events push
// out another's. Within a calendar's share, each of its events keeps its
// first occurrences first.
namespace QueryBound {

// Each calendar's share of `bound` for calendars holding `sizes` occurrences:
// all of them when they fit; else the calendars holding less than an even
// share keep all theirs, and the rest split what is left evenly (the first of
// them in order one more while some is left over).
std::vector<qsizetype> shares(const std::vector<qsizetype> &sizes, qsizetype bound);

// Cuts `sorted` (one calendar's occurrences by start) down to `share`,
// keeping of each event (by id) its first ones: an occurrence counts by its
// place among its own event's, so one event's many occurrences push out no
// other's first. What is kept stays in order.
void keepFirstOfEach(QList<CalEvent> &sorted, qsizetype share);

// The occurrences of the calendars (one list each, in the store's order),
// cut to `bound` by their shares and sorted by start; equal starts keep the
// calendars' order and each calendar's own. `leftOut` gets, by calendar id,
// what was cut of a calendar: its events none of whose occurrences are kept,
// and the other occurrences cut of those kept (calendars cut nothing of keep
// their entries as they are).
QList<CalEvent> cut(std::vector<QList<CalEvent>> byCalendar, qsizetype bound, CalStore::LeftOut *leftOut = nullptr);

}  // namespace QueryBound
