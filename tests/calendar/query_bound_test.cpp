// The bound on what one query of the calendar store hands out, shared
// between the calendars asked.
#include "platform/stores/query_bound.h"

#include <gtest/gtest.h>

namespace {

// Each calendar keeps all its occurrences while they fit; past the bound,
// those under an even share keep theirs and the rest split what is left.
TEST(QueryBound, EachCalendarHasAnEvenShareAndWhatOneLeavesGoesToTheOthers) {
    struct Case {
        std::vector<qsizetype> sizes;
        qsizetype bound;
        std::vector<qsizetype> shares;
    };
    const Case cases[] = {
        {{3, 2}, 5, {3, 2}},             // fits exactly
        {{3, 3}, 5, {3, 2}},             // one over: the first in order has the one left over
        {{1, 10}, 5, {1, 4}},            // what the small one leaves goes to the other
        {{10, 1}, 5, {4, 1}},            // in either order
        {{2, 10, 10}, 9, {2, 4, 3}},     // an even share (3) fits the first
        {{3, 10, 10}, 9, {3, 3, 3}},     // an even share, exactly
        {{4, 10, 10}, 9, {3, 3, 3}},     // one over an even share
        {{1, 1, 1}, 2, {1, 1, 0}},       // more calendars than the bound
        {{5, 0}, 0, {0, 0}},
        {{}, 5, {}},
    };
    for (const Case &c : cases) EXPECT_EQ(QueryBound::shares(c.sizes, c.bound), c.shares) << c.bound;
}

CalEvent occurrence(const QString &calendar, const QString &event, int hour) {
    CalEvent e;
    e.calendarId = calendar;
    e.id = calendar + '/' + event;
    e.title = event;
    e.start = QDateTime(QDate(2026, 3, 2), QTime(hour, 0), Qt::UTC);
    e.end = e.start.addSecs(900);
    return e;
}

// A calendar cut to its share keeps each of its events' first occurrences
// first; the list is by start, equal starts in the calendars' order, and
// what was cut is counted for its calendar: its events none of whose
// occurrences are kept, and the further occurrences of those kept.
TEST(QueryBound, ACalendarCutToItsShareKeepsEachEventsFirstOccurrences) {
    std::vector<QList<CalEvent>> byCalendar = {
        {occurrence("a", "daily", 11), occurrence("a", "daily", 9), occurrence("a", "daily", 10),
         occurrence("a", "review", 12)},
        {occurrence("b", "standup", 9)},
    };
    struct Case {
        qsizetype bound;
        QStringList kept;
        CalStore::LeftOut leftOut;
    };
    const Case cases[] = {
        {2, {"daily 9", "standup 9"}, {{"a", CalStore::Lost{1, 2}}}},  // the review cut whole
        {3, {"daily 9", "standup 9", "review 12"}, {{"a", CalStore::Lost{0, 2}}}},
        {5, {"daily 9", "standup 9", "daily 10", "daily 11", "review 12"}, {}},
    };
    for (const Case &c : cases) {
        CalStore::LeftOut leftOut;
        QStringList seen;
        for (const CalEvent &e : QueryBound::cut(byCalendar, c.bound, &leftOut))
            seen << QString("%1 %2").arg(e.title).arg(e.start.time().hour());
        EXPECT_EQ(seen, c.kept) << c.bound;
        EXPECT_EQ(leftOut, c.leftOut) << c.bound;
    }
}

}  // namespace
