#include "engine/cal.h"

#include <gtest/gtest.h>

namespace {
QDateTime at(const Cal &cal, int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), cal.zone()).toUTC();
}
}  // namespace

TEST(Cal, WeekdaysRunFromSundayAndHoursAreFractional) {
    const Cal cal(QTimeZone("America/New_York"));
    // 2024-03-17 is a Sunday, 2024-03-23 a Saturday.
    EXPECT_EQ(cal.weekday(at(cal, 2024, 3, 17, 12, 0)), 1);
    EXPECT_EQ(cal.weekday(at(cal, 2024, 3, 18, 0, 0)), 2);
    EXPECT_EQ(cal.weekday(at(cal, 2024, 3, 23, 23, 59)), 7);
    // Late evening in New York is already the next day in UTC: the calendar's zone decides.
    const QDateTime lateSat = at(cal, 2024, 3, 23, 22, 0);
    EXPECT_EQ(Cal::utc().weekday(lateSat), 1);
    EXPECT_EQ(cal.dayKey(lateSat), "2024-03-23");
    EXPECT_EQ(Cal::utc().dayKey(lateSat), "2024-03-24");

    QDateTime t = at(cal, 2024, 3, 18, 14, 3, 22).addMSecs(750);
    EXPECT_DOUBLE_EQ(cal.hourOf(t), 14 + 3 / 60.0 + 22 / 3600.0);
    EXPECT_EQ(cal.month(t), 3);
}

TEST(Cal, DaysAcrossADaylightSavingChange) {
    const Cal cal(QTimeZone("Europe/Berlin"));
    // Clocks go forward on 2024-03-31 at 02:00.
    const QDateTime noon = at(cal, 2024, 3, 31, 12, 0);
    const QDateTime start = cal.startOfDay(noon);
    EXPECT_EQ(start, at(cal, 2024, 3, 31, 0, 0));
    EXPECT_EQ(start.secsTo(noon), 11 * 3600);  // one hour missing
    EXPECT_TRUE(cal.sameDay(start, noon));
    EXPECT_FALSE(cal.sameDay(start.addSecs(-1), noon));

    // Date arithmetic keeps the clock time.
    EXPECT_EQ(cal.addDays(noon, -1), at(cal, 2024, 3, 30, 12, 0));
    EXPECT_EQ(cal.addDays(noon, 1), at(cal, 2024, 4, 1, 12, 0));
    EXPECT_EQ(cal.hourOf(cal.addDays(start, -3)), 0.0);

    // 02:30 does not exist on that Sunday: a day back from Monday 02:30 is 03:30.
    const QDateTime sunday = cal.addDays(at(cal, 2024, 4, 1, 2, 30), -1);
    ASSERT_TRUE(sunday.isValid());
    EXPECT_EQ(cal.dayKey(sunday), "2024-03-31");
    EXPECT_DOUBLE_EQ(cal.hourOf(sunday), 3.5);
}
