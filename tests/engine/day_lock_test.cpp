/*
 * Checks when a day locks and how the full days of a week are counted. The helpers turn Berlin
 * clock times into UTC instants and lay out runs of records, which the cases hand to Engine::lock,
 * Engine::blocks and Engine::fullDaysThisWeek together with the Berlin calendar. That calendar
 * decides which day a record belongs to, so no result may depend on the UTC date.
 */
#include "engine/day_lock.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const Cal berlin(QTimeZone("Europe/Berlin"));
// Weekdays count from Sunday as 1, so Monday to Friday is 2 to 6.
const QSet<int> monToFri{2, 3, 4, 5, 6};

QDateTime on(int y, int m, int d, int h, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), berlin.zone()).toUTC();
}

// Records lie a minute apart from `day` on, the skipped ones last: 15 from 9:00 end at 9:14. A run
// must end before midnight to stay on one day.
QList<Done> blocksAt(const QDateTime &day, int n, int skipped = 0) {
    QList<Done> out;
    for (int i = 0; i < n + skipped; ++i) {
        Done d{"b", "rest", day.addSecs(60 * i), false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        if (i >= n) d.skipped = true;
        out.append(d);
    }
    return out;
}

}  // namespace

TEST(DayLock, FirstRuleThatHoldsWins) {
    const QDateTime wed9 = on(2024, 3, 20, 9);
    struct Case {
        const char *what;
        QList<Done> history;
        QDateTime now;
        int cap;
        QSet<int> workdays;
        double endHour;
        std::optional<DayLock> lock;
    };
    // The first case meets all three rules at once: a day off, 21:00 past 17, and 20 blocks over
    // 14. Both limits are inclusive: 17:00 is evening and the 14th block fills a cap of 14.
    const Case cases[] = {
        {"Saturday off beats evening and capacity", blocksAt(on(2024, 3, 23, 8), 20), on(2024, 3, 23, 21), 14, monToFri,
         17, DayLock::reset()},
        {"evening at the end hour exactly", {}, on(2024, 3, 20, 17), 14, monToFri, 17, DayLock::evening()},
        {"a second before the end hour", {}, on(2024, 3, 20, 16, 59, 59), 14, monToFri, 17, std::nullopt},
        {"never evening with the default end", {}, on(2024, 3, 20, 23, 59, 59), 14, monToFri, 24, std::nullopt},
        {"capacity reached", blocksAt(wed9, 14), on(2024, 3, 20, 15), 14, monToFri, 24, DayLock::capacity(14)},
        {"capacity carries the count", blocksAt(wed9, 15), on(2024, 3, 20, 15), 14, monToFri, 24,
         DayLock::capacity(15)},
        {"skipped records are no blocks", blocksAt(wed9, 13, 1), on(2024, 3, 20, 15), 14, monToFri, 24, std::nullopt},
        {"a zero cap locks from the first moment", {}, on(2024, 3, 20, 0), 0, monToFri, 24, DayLock::capacity(0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Engine::lock(c.history, c.now, c.cap, c.workdays, c.endHour, berlin), c.lock) << c.what;
}

// Berlin's midnight is 23:00 UTC here, so all three records share the UTC date 19 March; only the
// local day splits them 1 and 2.
TEST(DayLock, BlocksCountTheLocalDay) {
    QList<Done> history = blocksAt(on(2024, 3, 19, 23, 59), 1);  // yesterday 23:59
    history += blocksAt(on(2024, 3, 20, 0, 0), 2);               // not finished counts too
    EXPECT_EQ(Engine::blocks(history, on(2024, 3, 20, 12), berlin), 2);
    EXPECT_EQ(Engine::blocks(history, on(2024, 3, 19, 12), berlin), 1);
}

TEST(DayLock, FullDaysFromMonday) {
    QList<Done> history;
    history += blocksAt(on(2024, 3, 18, 9), 2);  // Monday full
    history += blocksAt(on(2024, 3, 19, 9), 1);  // Tuesday not
    history += blocksAt(on(2024, 3, 22, 9), 2);  // Friday full
    history += blocksAt(on(2024, 3, 23, 9), 5);  // Saturday full but no workday
    history += blocksAt(on(2024, 3, 17, 9), 5);  // last week's Sunday

    struct Case {
        QDateTime now;
        QSet<int> workdays;
        Engine::FullDays expected;
    };
    // Each pair is full workdays, then workdays from Monday to today, at a cap of 2. With all
    // seven as workdays, Sunday finds Monday, Friday and Saturday full, 3 of 7; the Sunday before
    // belongs to the earlier week.
    const Case cases[] = {
        {on(2024, 3, 18, 20), monToFri, {1, 1}},  // Monday looks at today only
        {on(2024, 3, 20, 20), monToFri, {1, 3}},
        {on(2024, 3, 24, 20), monToFri, {2, 5}},  // Sunday looks at seven days
        {on(2024, 3, 24, 20), {1, 2, 3, 4, 5, 6, 7}, {3, 7}},
        {on(2024, 3, 24, 20), {}, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Engine::fullDaysThisWeek(history, c.now, 2, c.workdays, berlin), c.expected)
            << c.now.toString().toStdString();

    // Across the change to summer time the days still step by date.
    QList<Done> dst = blocksAt(on(2024, 3, 25, 0, 30), 2);  // Monday after the change
    EXPECT_EQ(Engine::fullDaysThisWeek(dst, on(2024, 3, 31, 0, 30), 2, monToFri, berlin), (Engine::FullDays{1, 5}));
}
