// Repetition rules of events made to repeat more often than a day holds, or on
// days too far apart for how often they repeat on them: libical would spend
// seconds inside one step of their walk. Such a rule is read as its first
// occurrence and said once, and the folder holding it is read on the store's
// reader thread; rules up to once a minute whose steps stay within a week of
// minutes are walked as ever, each step charged what it walked through.
#include "platform/calstore/ics_codec.h"
#include "platform/calstore/ics_rules.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// "0,1,…,n-1" (from `first` on).
QByteArray upTo(int n, int first = 0) {
    QByteArray out;
    for (int v = first; v < n; ++v) out += (v > first ? "," : "") + QByteArray::number(v);
    return out;
}

// Every second of the first 28 days of every month.
const QByteArray kEverySecondOfTheYear = "FREQ=YEARLY;BYMONTH=" + upTo(13, 1) + ";BYMONTHDAY=" + upTo(29, 1) +
                                         ";BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60) + ";BYSECOND=" + upTo(60);

QByteArray event(const QByteArray &uid, const QByteArray &rule, const QByteArray &start = "20260302T090000Z") {
    return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + uid + "\nDTSTART:" + start + "\nDURATION:PT1S\nRRULE:" + rule +
           "\nEND:VEVENT\n";
}

IcsItem parsed(const QByteArray &rule, const QByteArray &start = "20260302T090000Z") {
    return Ics::parse(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event("r", rule, start).replace("\n", "\r\n") + "END:VCALENDAR\r\n", {});
}

TEST(HostileRules, RulesLibicalCantWalkInSmallStepsAreReadAsTheirFirstOccurrence) {
    static_assert(IcsRules::kMaxTimesADay == 1440);  // the rows below are on it and just past it
    static_assert(IcsRules::kMaxStepTimes == 7 * 1440);
    struct Case {
        const char *what;
        QByteArray rule;
        qint64 dense;     // the times a day of a rule read as its first occurrence (0: walked)
        int occurrences;  // in the `days` from its start
        qint64 step;      // the most times one step of its walk may look at (0: read as its first occurrence)
        qint64 rare = 0;  // the times a day of a rule read as its first occurrence for its days (0: walked)
        QByteArray start = "20260302T090000Z";  // a Monday
        int days = 8;
    };
    const Case cases[] = {
        {"a weekly meeting", "FREQ=WEEKLY;BYDAY=MO,WE", 0, 3, 2},
        {"daily at two hours", "FREQ=DAILY;BYHOUR=9,13", 0, 16, 2},
        {"every minute by its lists", "FREQ=DAILY;BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60), 0, 8 * 1440, 1440},
        {"the next count above it lists can make",
         "FREQ=DAILY;BYHOUR=" + upTo(13) + ";BYMINUTE=" + upTo(37) + ";BYSECOND=0,20,40", 13 * 37 * 3, 1, 0},
        {"every minute", "FREQ=MINUTELY", 0, 8 * 1440, 1440},
        // 131 starts of eleven minutes in some days, eleven seconds each.
        {"one past it", "FREQ=MINUTELY;INTERVAL=11;BYSECOND=" + upTo(11), 1441, 1, 0},
        {"twice a minute", "FREQ=MINUTELY;BYSECOND=0,30", 2880, 1, 0},
        {"hourly at every minute", "FREQ=HOURLY;BYMINUTE=" + upTo(60), 0, 8 * 1440, 1440},
        {"every 60 seconds", "FREQ=SECONDLY;INTERVAL=60", 0, 8 * 1440, 1440},
        {"every 59 seconds", "FREQ=SECONDLY;INTERVAL=59", 1465, 1, 0},
        {"every second", "FREQ=SECONDLY", 86400, 1, 0},
        // libical walks every second to find the one a day the lists keep.
        {"by the second, kept to once a day", "FREQ=SECONDLY;BYHOUR=9;BYMINUTE=0;BYSECOND=0", 86400, 1, 0},
        {"every second of the year", kEverySecondOfTheYear, 86400, 1, 0},
        {"every second of the year, counted", kEverySecondOfTheYear + ";COUNT=500", 86400, 1, 0},

        // A step walks from one day with occurrences to the next: the rest of
        // the one and every time of each day between. A step of one more than
        // a week of minutes, 10,081 = 17 x 593, would take 593 times a day,
        // which no list or interval gives, or 592 days between two days at 17
        // times each: one past it is a day more of minutes.
        {"every minute on Mondays, on the bound", "FREQ=MINUTELY;BYDAY=MO", 0, 900 + 1440, 7 * 1440},
        {"every minute of days eight apart, a day past it", "FREQ=MINUTELY;BYMONTHDAY=1,9,17,25", 0, 1, 0, 1440},
        // A walk started within a year goes through its earlier days there.
        {"every minute of the first seven days of the year, on the bound",
         "FREQ=YEARLY;BYYEARDAY=" + upTo(8, 1) + ";BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60), 0, 7 * 1440, 7 * 1440,
         0, "20260101T000000Z"},
        {"every minute of the first eight days of the year, a day past it",
         "FREQ=YEARLY;BYYEARDAY=" + upTo(9, 1) + ";BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60), 0, 1, 0, 1440,
         "20260101T000000Z"},
        {"every minute of February 29", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29", 0, 1, 0, 1440},
        {"every minute of February 29 on a Monday", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO", 0, 1, 0, 1440},
        {"every minute of February 29 by its lists",
         "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60), 0, 1, 0, 1440},
        {"hourly on February 29 on a Monday", "FREQ=HOURLY;BYDAY=MO;BYMONTH=2;BYMONTHDAY=29", 0, 1, 0, 24},
        // Rules libical finds no day of: it walks to the year 2582 in one step,
        // or, for a monthly or yearly rule, through 18,000 years to start.
        {"the last day of the month, walked daily", "FREQ=DAILY;BYMONTHDAY=-1", 0, 1, 0, 1},
        {"the second of at most one day a month", "FREQ=MONTHLY;BYMONTHDAY=1;BYDAY=MO;BYSETPOS=2", 0, 1, 0, 1},

        {"every weekday at nine", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;BYHOUR=9", 0, 6, 3},
        {"hourly on weekdays", "FREQ=HOURLY;BYDAY=MO,TU,WE,TH,FR", 0, 15 + 4 * 24 + 24 + 9, 3 * 24},
        {"a birthday", "FREQ=YEARLY", 0, 5, 1, 0, "20260302T090000Z", 4 * 365 + 2},
        {"the last Friday of the month", "FREQ=MONTHLY;BYDAY=-1FR", 0, 3, 1, 0, "20260327T090000Z", 64},
        {"February 29", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", 0, 2, 1, 0, "20280229T090000Z", 4 * 365 + 2},
        {"New Year's Day", "FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1", 0, 2, 1, 0, "20270101T090000Z", 366},
        {"Christmas", "FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=25", 0, 2, 1, 0, "20261225T090000Z", 366},
        {"its day of the month, yearly", "FREQ=YEARLY;BYMONTHDAY=2", 0, 2, 1, 0, "20260302T090000Z", 366},
        {"every two hours on weekdays", "FREQ=HOURLY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR", 0, 72, 3 * 12},
        {"a birthday by its month", "FREQ=YEARLY;BYMONTH=3", 0, 2, 1, 0, "20260302T090000Z", 366},
        // Counted: the walk ends at its second day, not at the next one after it.
        {"the 31st, twice, walked daily", "FREQ=DAILY;BYMONTHDAY=31;COUNT=2", 0, 2, 59, 0, "20260131T090000Z", 61},
        // Ending: the walk goes through its last day, which holds no occurrence.
        {"the first of the month until the 31st", "FREQ=DAILY;BYMONTHDAY=1;UNTIL=20260331T235959Z", 0, 2, 31, 0,
         "20260201T090000Z", 59},
        // A year keeps its own last week and the two days of 2027's in January 2028.
        {"every minute of the year's last week",
         "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=MO,TU,WE,TH,FR,SA,SU;BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60), 0, 1, 0,
         1440, "20261221T000000Z"},
    };
    for (const Case &c : cases) {
        const IcsItem item = parsed(c.rule, c.start);
        ASSERT_TRUE(item.recurrence) << c.what;
        EXPECT_EQ(item.denseRule, c.dense) << c.what;
        EXPECT_EQ(item.rareRule, c.rare) << c.what;
        EXPECT_EQ(item.recurrence->stepTimes, c.step ? QList<qint64>{c.step} : QList<qint64>()) << c.what;
        const QDateTime start = item.event.start;
        ExpandBudget budget;
        budget.occurrencesLeft = 20000;
        const QList<CalEvent> found = Ics::expand(item.event, *item.recurrence, start.toMSecsSinceEpoch(),
                                                  start.addDays(c.days).toMSecsSinceEpoch(), budget);
        EXPECT_EQ(found.size(), c.occurrences) << c.what;
        EXPECT_EQ(found.value(0).start, start) << c.what;
    }
}

// Each step is charged what it looked at: an expansion's budget bounds its time.
TEST(HostileRules, AStepThroughDaysWithoutOccurrencesIsChargedTheirTimes) {
    const IcsItem item = parsed("FREQ=MINUTELY;BYDAY=MO");
    ASSERT_TRUE(item.recurrence);
    const QDateTime start = item.event.start;
    ExpandBudget budget;
    budget.stepsLeft = 5000;
    const QList<CalEvent> found = Ics::expand(item.event, *item.recurrence, start.toMSecsSinceEpoch(),
                                              start.addDays(8).toMSecsSinceEpoch(), budget);
    // The 900 minutes left of the first Monday, then one step through six days of minutes.
    ASSERT_EQ(found.size(), 901);
    EXPECT_EQ(found.last().start, utc("2026-03-09T00:00:00Z"));
    EXPECT_EQ(budget.stepsLeft, 5000 - 900 - (6 * 1440 + 1));

    // A budget spent to the last step ends the walk there.
    budget.stepsLeft = 900;
    EXPECT_EQ(Ics::expand(item.event, *item.recurrence, start.toMSecsSinceEpoch(), start.addDays(8).toMSecsSinceEpoch(),
                          budget)
                  .size(),
              900);
    EXPECT_EQ(budget.stepsLeft, 0);
    // So does one that has given all the occurrences it may.
    budget.stepsLeft = 5000;
    budget.occurrencesLeft = 900;
    EXPECT_EQ(Ics::expand(item.event, *item.recurrence, start.toMSecsSinceEpoch(), start.addDays(8).toMSecsSinceEpoch(),
                          budget)
                  .size(),
              900);
    EXPECT_EQ(budget.stepsLeft, 5000 - 900);
}

class HostileRuleFolders : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
    VdirFixture fx;
    VdirConfig config() const { return VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}}; }
};

// A few small files, read in place were it not for the rule: the reader reads them.
TEST_F(HostileRuleFolders, AFolderWithADenseRuleIsReadOffThisThreadAndSaidOnce) {
    const QString work = fx.collection("work", "Work");
    fx.item(work, "standup.ics", event("Standup", "FREQ=WEEKLY"));
    for (const char *name : {"dense-a", "dense-b", "dense-c"})
        fx.item(work, QString(name) + ".ics", event(name, kEverySecondOfTheYear));
    const QDateTime from = utc("2026-03-02T00:00:00Z"), to = utc("2026-03-17T00:00:00Z");
    auto titles = [](const QList<CalEvent> &events) {
        QStringList out;
        for (const CalEvent &e : events) out << e.start.toString(Qt::ISODate) + " " + e.title;
        out.sort();
        return out;
    };
    const QStringList expected = {"2026-03-02T09:00:00Z Standup", "2026-03-02T09:00:00Z dense-a",
                                  "2026-03-02T09:00:00Z dense-b", "2026-03-02T09:00:00Z dense-c",
                                  "2026-03-09T09:00:00Z Standup", "2026-03-16T09:00:00Z Standup"};
    testing::internal::CaptureStderr();
    VdirCalStore store(config());
    EXPECT_TRUE(store.events(from, to, {work}).isEmpty());
    EXPECT_TRUE(store.reading());
    ASSERT_TRUE(readsDone(store));
    EXPECT_EQ(titles(eventsRead(store, from, to, {work})), expected);

    // One a sync tool brings later goes to the reader too.
    fx.item(work, "dense-d.ics", event("dense-d", kEverySecondOfTheYear, "20260303T090000Z"));
    store.events(from, to, {work});
    EXPECT_TRUE(store.reading());
    ASSERT_TRUE(readsDone(store));
    QStringList more = expected;
    more.insert(4, "2026-03-03T09:00:00Z dense-d");
    EXPECT_EQ(titles(eventsRead(store, from, to, {work})), more);

    store.reset();  // read afresh: not said again
    store.events(from, to, {work});
    ASSERT_TRUE(readsDone(store));
    std::string said;
    for (const char *name : {"dense-a", "dense-b", "dense-c", "dense-d"})
        said += "wrenfield: calendar event in " + work.toStdString() + "/" + name +
                ".ics repeats 86400 times a day, more than 1440; only its first occurrence is read\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
}

// A folder read in place were it not for a rule whose steps walk through days
// without an occurrence: one read as its first occurrence (said once), or one
// whose steps look at more times than the in-place work allows, sends it to the
// reader; one whose steps stay within its days leaves it in place.
TEST_F(HostileRuleFolders, AFolderWhoseRulesWalkThroughDaysIsReadOffThisThread) {
    struct Case {
        const char *folder;
        QByteArray rule;
        bool offThisThread;
        int occurrences;  // from 09:00 to 09:10 on its start, a Monday
        bool said = false;
    };
    const Case cases[] = {
        {"rare", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29", true, 1, true},
        {"costly", "FREQ=MINUTELY;BYDAY=MO", true, 10},
        {"dense-days", "FREQ=MINUTELY", false, 10},
    };
    testing::internal::CaptureStderr();
    std::string said;
    for (const Case &c : cases) {
        const VdirFixture own;  // the folder alone in its root
        const QString dir = own.collection(c.folder);
        own.item(dir, "standup.ics", event("Standup", "FREQ=WEEKLY"));
        own.item(dir, "rule.ics", event("Rule", c.rule));
        if (c.said)
            said += "wrenfield: calendar event in " + dir.toStdString() +
                    "/rule.ics repeats on days too far apart for its times (1440 a day): one step of its walk would "
                    "look at more than 10080; only its first occurrence is read\n";
        const QDateTime from = utc("2026-03-02T09:00:00Z"), to = utc("2026-03-02T09:10:00Z");
        VdirCalStore store(VdirConfig{{VdirRoot{own.root(), false}}, {}, {}});
        store.events(from, to, {dir});
        EXPECT_EQ(store.reading(), c.offThisThread) << c.folder;
        EXPECT_EQ(eventsRead(store, from, to, {dir}).size(), 1 + c.occurrences) << c.folder;
        store.reset();  // read afresh: not said again
        store.events(from, to, {dir});
        ASSERT_TRUE(readsDone(store)) << c.folder;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
}

}  // namespace
