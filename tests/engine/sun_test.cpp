/*
 * Checks when the sun is over a place's horizon, the solar position beneath that, and the cache in
 * front of the scan. scanSun works directly from a day's start, whereas sunOnHouse takes any
 * instant of the day and reuses earlier results; sunScans tells how many scans those lookups
 * needed. The cache is shared by all tests in the process, so it is cleared before a test and
 * again before a table row wherever counts or fresh values matter. Times are hours since the day's
 * start, as fractions.
 */
#include "engine/sun.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

class Sun : public ::testing::Test {
protected:
    void SetUp() override { Engine::clearSunCache(); }

    // An absent horizon, an empty one and a flat one at 0 are three different inputs that must
    // give the same times.
    static Catalog place(double lat, double lon, std::optional<QList<double>> horizon = std::nullopt) {
        Catalog c;
        c.latitude = lat;
        c.longitude = lon;
        c.horizon = std::move(horizon);
        return c;
    }
    static QDateTime noonUtc(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc()); }
};

}  // namespace

TEST_F(Sun, DayScanMatchesKnownDays) {
    struct Case {
        const char *what;
        Catalog catalog;
        QDateTime day;
        double rise, set;
    };
    // Rise and set fall on five-minute steps: 6.25 is 06:15, 18 + 5/60 is 18:05 and 1255/60 is
    // 20:55. With no sun all day both are 12. In the hill row the four horizon samples stand for
    // north, east, south and west, so the 10 degrees in the east delay the rise from 6.25 to 7 and
    // leave the set alone.
    const Case cases[] = {
        {"equinox", place(40, 0), noonUtc(2024, 3, 20), 6.25, 18 + 5 / 60.0},
        {"summer solstice", place(40, 0), noonUtc(2024, 6, 21), 4 + 40 / 60.0, 19 + 20 / 60.0},
        {"winter solstice", place(40, 0), noonUtc(2024, 12, 21), 7.5, 16.5},
        {"hill due east moves only the rise", place(40, 0, QList<double>{0, 10, 0, 0}), noonUtc(2024, 3, 20), 7.0,
         18 + 5 / 60.0},
        {"midsummer far north is clipped to the scan window", place(70, 0), noonUtc(2024, 6, 21), 4.0, 1255 / 60.0},
        {"polar night", place(75, 0), noonUtc(2024, 12, 21), 12.0, 12.0},
    };
    for (const Case &c : cases) {
        Engine::clearSunCache();
        const auto t = Engine::sunOnHouse(c.day, c.catalog, Cal::utc());
        // The tolerance covers rounding in the division by 60; a result one step off, 1/12 of an
        // hour, fails.
        EXPECT_NEAR(t.rise, c.rise, 1e-9) << c.what;
        EXPECT_NEAR(t.set, c.set, 1e-9) << c.what;
    }
}

TEST_F(Sun, SolarPositionAndHorizonLookup) {
    // At 100 degrees west, 18:00 UTC is about 11:20 by the sun, so it stands a little east of
    // south, below an azimuth of 180.
    const auto p = Engine::solar(QDateTime(QDate(2024, 3, 20), QTime(18, 0), QTimeZone::utc()), 40, -100);
    EXPECT_NEAR(p.alt, 48.575, 0.001);
    EXPECT_NEAR(p.az, 161.770, 0.001);
    // The first day after a leap year counts from its own January 1st.
    const auto newYear = Engine::solar(QDateTime(QDate(2025, 1, 1), QTime(18, 0), QTimeZone::utc()), 40, -100);
    EXPECT_NEAR(newYear.alt, 26.167, 0.001);
    EXPECT_NEAR(newYear.az, 168.970, 0.001);

    // Samples are spread evenly round the circle, here 90 degrees apart, and heights between them
    // are interpolated. 45 lies halfway from 0 to 10, giving 5; 315 lies halfway from the last
    // sample, 8, back round to the first, 0, giving 4. A single sample holds for all directions.
    EXPECT_DOUBLE_EQ(Engine::horizonAt(45, {0, 10, 0, 0}), 5);
    EXPECT_DOUBLE_EQ(Engine::horizonAt(350, {0, 10, 0, 0}), 0);
    EXPECT_DOUBLE_EQ(Engine::horizonAt(315, {0, 0, 0, 8}), 4);
    EXPECT_DOUBLE_EQ(Engine::horizonAt(-45, {0, 0, 0, 8}), 4);  // a negative azimuth wraps too
    EXPECT_DOUBLE_EQ(Engine::horizonAt(123, {7}), 7);
}

TEST_F(Sun, ASampleExactlyHalfADegreeOverTheHorizonDoesNotCount) {
    // A flat horizon exactly half a degree under the sun at 09:00: 09:00 is not yet sun, 09:05 is.
    const QDateTime start = Cal::utc().startOfDay(noonUtc(2024, 3, 20));
    const auto at9 = Engine::solar(start.addSecs(9 * 3600), 40, 0);
    const QList<double> profile{at9.alt - 0.5};
    // Subtracting 0.5 and adding it back could round to a neighbouring double. Then the sample
    // would no longer sit exactly on the edge, so this is checked before the result is relied on.
    ASSERT_EQ(Engine::horizonAt(at9.az, profile) + 0.5, at9.alt);  // the sample sits on the edge
    EXPECT_DOUBLE_EQ(Engine::scanSun(start, place(40, 0, profile)).rise, 9 + 5 / 60.0);
}

TEST_F(Sun, AbsentEmptyAndFlatProfilesAgree) {
    const QDateTime day = noonUtc(2024, 5, 2);
    const auto absent = Engine::scanSun(Cal::utc().startOfDay(day), place(48, 11));
    const auto empty = Engine::scanSun(Cal::utc().startOfDay(day), place(48, 11, QList<double>{}));
    const auto flat = Engine::scanSun(Cal::utc().startOfDay(day), place(48, 11, QList<double>{0.0}));
    // Compared exactly: the three profiles must lead to the same steps, not merely to close ones.
    EXPECT_EQ(absent.rise, empty.rise);
    EXPECT_EQ(absent.set, empty.set);
    EXPECT_EQ(absent.rise, flat.rise);
    EXPECT_EQ(absent.set, flat.set);
}

TEST_F(Sun, ANewPlaceOrHorizonGetsItsOwnTimesOnADayAlreadyAsked) {
    const QDateTime day = noonUtc(2024, 3, 20);
    struct Case {
        const char *what;
        Catalog before, after;
    };
    const Case cases[] = {
        {"longitude", place(40, 0), place(40, 90)},
        {"a hill where there was none", place(40, 0), place(40, 0, QList<double>{0, 30, 0, 0})},
        {"one sample of the profile", place(40, 0, QList<double>{0, 10, 0, 0}),
         place(40, 0, QList<double>{0, 20, 0, 0})},
        {"latitude", place(40, 0), place(60, 0)},
    };
    for (const Case &c : cases) {
        Engine::clearSunCache();
        // Fills the cache for the old place, so that a lookup keyed by the day alone would wrongly
        // return these times for the new one.
        const auto before = Engine::sunOnHouse(day, c.before, Cal::utc());
        const auto fresh = Engine::scanSun(Cal::utc().startOfDay(day), c.after);
        ASSERT_TRUE(fresh.rise != before.rise || fresh.set != before.set) << c.what;  // the row shows a change
        const auto after = Engine::sunOnHouse(day.addSecs(3600), c.after, Cal::utc());
        EXPECT_EQ(after.rise, fresh.rise) << c.what;
        EXPECT_EQ(after.set, fresh.set) << c.what;
        // The two are the lookups for the old and the new place; the direct scanSun call in
        // between is not counted.
        EXPECT_EQ(Engine::sunScans(), 2) << c.what;
    }
}

TEST_F(Sun, TheSamePlaceAndDayIsScannedOnce) {
    const QDateTime midnight(QDate(2024, 3, 20), QTime(0, 0), QTimeZone::utc());
    struct Case {
        const char *what;
        QDateTime second;
        Catalog place;
        int scans;
    };
    // The scan count shows what shares a cache entry. Instants from 00:00:00 to 23:59:59 belong to
    // one day, and a flat profile shares the entry of an absent one; the next midnight or a hill
    // needs a second scan.
    const Case cases[] = {
        {"the day's first instant", midnight, place(40, 0), 1},
        {"the day's last second", midnight.addSecs(86399), place(40, 0), 1},
        {"the next day's first instant", midnight.addDays(1), place(40, 0), 2},
        {"an absent and a flat profile", midnight, place(40, 0, QList<double>{0.0}), 1},
        {"a hill", midnight, place(40, 0, QList<double>{0, 10, 0, 0}), 2},
    };
    for (const Case &c : cases) {
        Engine::clearSunCache();
        const auto first = Engine::sunOnHouse(midnight, place(40, 0), Cal::utc());
        Engine::sunOnHouse(c.second, c.place, Cal::utc());
        EXPECT_EQ(Engine::sunScans(), c.scans) << c.what;
        // Asks again at noon for the first place and day, after the second lookup may have added
        // an entry of its own.
        const auto again = Engine::sunOnHouse(midnight.addSecs(43200), place(40, 0), Cal::utc());
        EXPECT_EQ(again.rise, first.rise) << c.what;
        EXPECT_EQ(Engine::sunScans(), c.scans) << c.what;  // the first place is still cached
    }
}

TEST_F(Sun, StepsInElapsedTimeOnTheDayTheClocksMove) {
    // Berlin moves its clocks forward on 2024-03-31. The scan counts elapsed time
    // from midnight, so the rise stays near the day before instead of jumping an hour.
    const Cal berlin(QTimeZone("Europe/Berlin"));
    const Catalog berlinPlace = place(52.5, 13.4);
    const auto before =
        Engine::sunOnHouse(QDateTime(QDate(2024, 3, 30), QTime(12, 0), berlin.zone()), berlinPlace, berlin);
    const auto change =
        Engine::sunOnHouse(QDateTime(QDate(2024, 3, 31), QTime(12, 0), berlin.zone()), berlinPlace, berlin);
    // A tenth of an hour is 6 minutes: room for one five-minute step between the two days, far too
    // little for a clock change of an hour.
    EXPECT_NEAR(change.rise, before.rise, 0.1);
    EXPECT_NEAR(change.set, before.set, 0.1);
}
