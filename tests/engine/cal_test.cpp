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

// Dates, clock times and day keys read as the zone's own conversion reads them, in
// zones with and without daylight saving, half-hour shifts and offsets changed for
// good, one calendar reading instants in order, back and forth across the changes.
TEST(Cal, ReadsEveryInstantAsTheZoneDoes) {
    const char *zones[] = {
        "UTC",          "Europe/Berlin",     "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu",
        "Pacific/Apia", "America/Sao_Paulo", "Pacific/Chatham"};
    for (const char *name : zones) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid());
        const Cal cal(zone);
        auto check = [&](const QDateTime &t) {
            const QDateTime local = t.toTimeZone(zone);
            ASSERT_EQ(cal.date(t), local.date()) << t.toString(Qt::ISODateWithMs).toStdString();
            const QTime c = local.time();
            ASSERT_EQ(cal.hourOf(t), c.hour() + c.minute() / 60.0 + c.second() / 3600.0)
                << t.toString(Qt::ISODateWithMs).toStdString();
            ASSERT_EQ(cal.dayKey(t), local.date().toString(QStringLiteral("yyyy-MM-dd")));
        };
        // Every 17 minutes and a few milliseconds over two years, forwards.
        const QDateTime from(QDate(2011, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (QDateTime t = from; t < from.addDays(730); t = t.addMSecs(17 * 60 * 1000 + 7)) check(t);
        // And backwards.
        for (QDateTime t = from.addDays(730); t > from; t = t.addMSecs(-(53 * 60 * 1000 + 3))) check(t);
        // Jumps back and forth, before 1970 and far ahead, and the instants around each change.
        for (const QDateTime &t : {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()),
                                   QDateTime(QDate(1901, 6, 1), QTime(12, 0), QTimeZone::utc()),
                                   QDateTime(QDate(2240, 7, 14), QTime(3, 30), QTimeZone::utc()),
                                   QDateTime(QDate(2024, 3, 31), QTime(1, 0), QTimeZone::utc())})
            check(t);
        const QTimeZone::OffsetDataList changes =
            zone.transitions(QDateTime(QDate(2010, 1, 1), QTime(0, 0), QTimeZone::utc()),
                             QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc()));
        for (const QTimeZone::OffsetData &c : changes) {
            for (qint64 d : {-1001, -1, 0, 1, 999}) check(c.atUtc.addMSecs(d));
            for (qint64 d : {999, 1, 0, -1, -1001}) check(c.atUtc.addMSecs(d));
        }
    }
}
