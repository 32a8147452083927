// Clock times in reminders: hours and minutes in the locale's order, never seconds.
#include "engine/clock_text.h"

#include <gtest/gtest.h>

TEST(ShortClockTime, HoursAndMinutesInTheLocalesOrderWithoutSeconds) {
    const QTime t(8, 40, 49);
    const QTime evening(20, 5, 7);
    struct Case {
        QLocale locale;
        QString morning, evening;
    };
    const Case cases[] = {
        {QLocale::c(), "08:40", "20:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "8:40 AM", "8:05 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "08:40", "20:05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Some locales write a narrow space before AM/PM: compare with plain spaces.
        auto plain = [](QString s) { return s.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' '); };
        EXPECT_EQ(plain(shortClockTime(t, c.locale)).toStdString(), c.morning.toStdString());
        EXPECT_EQ(plain(shortClockTime(evening, c.locale)).toStdString(), c.evening.toStdString());
    }
}

TEST(ShortClockTime, FormatsLoseSecondsAndTheirSeparatorOnly) {
    // Quoted letters are text, not fields.
    const std::pair<QString, QString> cases[] = {
        {"HH:mm:ss", "HH:mm"}, {"h:mm:ss AP", "h:mm AP"}, {"AP h:mm:ss", "AP h:mm"},  {"HH.mm.ss.zzz", "HH.mm"},
        {"ss:mm HH", "mm HH"}, {"H:mm", "H:mm"},          {"HH 'h' mm", "HH 'h' mm"},
    };
    for (const auto &[format, expected] : cases)
        EXPECT_EQ(timeFormatWithoutSeconds(format).toStdString(), expected.toStdString());
}

// The sun's window reads as the local clock of the calendar's zone, whatever
// zone the instant was made in: the day starts at local midnight.
TEST(SunWindowText, LocalClockTimesInEveryZone) {
    const Engine::SunTimes sun{6.5, 17.25};
    const QDateTime now(QDate(2026, 12, 15), QTime(3, 0), QTimeZone::utc());
    const char *zones[] = {"UTC", "Asia/Tokyo", "Europe/Berlin", "America/New_York", "Pacific/Honolulu",
                           "Pacific/Kiritimati"};
    for (const char *zone : zones) {
        SCOPED_TRACE(zone);
        const Cal cal{QTimeZone(zone)};
        EXPECT_EQ(sunWindowText(sun, cal.startOfDay(now), cal, QLocale::c()).toStdString(),
                  "\u2600 06:30\u201317:15");
    }
    // Across a change of the clocks the hours count from midnight as they pass:
    // on the day Berlin moves to summer time, 7 hours after midnight is 08:00.
    const Cal berlin{QTimeZone("Europe/Berlin")};
    const QDateTime spring(QDate(2026, 3, 29), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(sunWindowText({7.0, 19.0}, berlin.startOfDay(spring), berlin, QLocale::c()).toStdString(),
              "\u2600 08:00\u201320:00");
}
