// Repetition rules of events made to repeat more often than a day holds: libical
// would spend seconds inside one step of their walk. Such a rule is read as its
// first occurrence and said once, and the folder holding it is read on the
// store's reader thread; rules up to once a minute are walked as ever.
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

TEST(HostileRules, RulesDenserThanOnceAMinuteAreReadAsTheirFirstOccurrence) {
    static_assert(IcsRules::kMaxTimesADay == 1440);  // the rows below are on it and just past it
    struct Case {
        const char *what;
        QByteArray rule;
        qint64 dense;     // the times a day of a rule read as its first occurrence (0: walked)
        int occurrences;  // in the eight days from its start
    };
    const Case cases[] = {
        {"a weekly meeting", "FREQ=WEEKLY;BYDAY=MO,WE", 0, 3},
        {"daily at two hours", "FREQ=DAILY;BYHOUR=9,13", 0, 16},
        {"every minute by its lists", "FREQ=DAILY;BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60), 0, 8 * 1440},
        {"the next count above it lists can make",
         "FREQ=DAILY;BYHOUR=" + upTo(13) + ";BYMINUTE=" + upTo(37) + ";BYSECOND=0,20,40", 13 * 37 * 3, 1},
        {"every minute", "FREQ=MINUTELY", 0, 8 * 1440},
        // 131 starts of eleven minutes in some days, eleven seconds each.
        {"one past it", "FREQ=MINUTELY;INTERVAL=11;BYSECOND=" + upTo(11), 1441, 1},
        {"twice a minute", "FREQ=MINUTELY;BYSECOND=0,30", 2880, 1},
        {"hourly at every minute", "FREQ=HOURLY;BYMINUTE=" + upTo(60), 0, 8 * 1440},
        {"every 60 seconds", "FREQ=SECONDLY;INTERVAL=60", 0, 8 * 1440},
        {"every 59 seconds", "FREQ=SECONDLY;INTERVAL=59", 1465, 1},
        {"every second", "FREQ=SECONDLY", 86400, 1},
        // libical walks every second to find the one a day the lists keep.
        {"by the second, kept to once a day", "FREQ=SECONDLY;BYHOUR=9;BYMINUTE=0;BYSECOND=0", 86400, 1},
        {"every second of the year", kEverySecondOfTheYear, 86400, 1},
        {"every second of the year, counted", kEverySecondOfTheYear + ";COUNT=500", 86400, 1},
    };
    const QDateTime start = utc("2026-03-02T09:00:00Z");
    for (const Case &c : cases) {
        const IcsItem item = Ics::parse(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event("r", c.rule).replace("\n", "\r\n") + "END:VCALENDAR\r\n", {});
        ASSERT_TRUE(item.recurrence) << c.what;
        EXPECT_EQ(item.denseRule, c.dense) << c.what;
        ExpandBudget budget;
        budget.occurrencesLeft = 20000;
        const QList<CalEvent> found = Ics::expand(item.event, *item.recurrence, start.toMSecsSinceEpoch(),
                                                  start.addDays(8).toMSecsSinceEpoch(), budget);
        ASSERT_EQ(found.size(), c.occurrences) << c.what;
        EXPECT_EQ(found.first().start, start) << c.what;
    }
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
    EXPECT_EQ(titles(store.events(from, to, {work})), expected);

    // One a sync tool brings later goes to the reader too.
    fx.item(work, "dense-d.ics", event("dense-d", kEverySecondOfTheYear, "20260303T090000Z"));
    store.events(from, to, {work});
    EXPECT_TRUE(store.reading());
    ASSERT_TRUE(readsDone(store));
    QStringList more = expected;
    more.insert(4, "2026-03-03T09:00:00Z dense-d");
    EXPECT_EQ(titles(store.events(from, to, {work})), more);

    store.reset();  // read afresh: not said again
    store.events(from, to, {work});
    ASSERT_TRUE(readsDone(store));
    std::string said;
    for (const char *name : {"dense-a", "dense-b", "dense-c", "dense-d"})
        said += "wrenfield: calendar event in " + work.toStdString() + "/" + name +
                ".ics repeats 86400 times a day, more than 1440; only its first occurrence is read\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
}

}  // namespace
