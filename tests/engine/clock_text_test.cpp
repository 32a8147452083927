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
