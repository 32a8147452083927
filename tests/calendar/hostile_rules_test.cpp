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

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <limits>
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

// Each step is charged what it cost: one, and one more for each 16 times it
// looked at past its first. An expansion's budget bounds its time.
TEST(HostileRules, AStepThroughDaysWithoutOccurrencesIsChargedTheirTimes) {
    const IcsItem item = parsed("FREQ=MINUTELY;BYDAY=MO");
    ASSERT_TRUE(item.recurrence);
    const QDateTime start = item.event.start;
    ExpandBudget budget;
    budget.stepsLeft = 5000;
    const QList<CalEvent> found = Ics::expand(item.event, *item.recurrence, start.toMSecsSinceEpoch(),
                                              start.addDays(7).toMSecsSinceEpoch(), budget);
    // The 900 minutes left of the first Monday, then one step through six days
    // of minutes (8,641 times), then the rest of that Monday's minutes up to
    // the window's end at 09:00.
    constexpr int kLongStep = 1 + (6 * 1440 + 1 - 1) / 16;
    ASSERT_EQ(found.size(), 900 + 540);
    EXPECT_EQ(found[900].start, utc("2026-03-09T00:00:00Z"));
    EXPECT_EQ(budget.stepsLeft, 5000 - 900 - kLongStep - 539 - 1);
    EXPECT_FALSE(budget.cutShort);

    struct Case {
        const char *what;
        int steps, occurrences;
        int found, stepsLeft;
        bool cutShort;
    };
    const Case cases[] = {
        // A budget spent to the last step ends the walk there: what came next is not known.
        {"steps spent at the first Monday's end", 900, 5000, 900, 0, true},
        {"steps spent by the long step", 900 + kLongStep, 5000, 901, 0, true},
        {"steps spent at the window's last occurrence", 900 + kLongStep + 539, 5000, 1440, 0, true},
        {"steps spent by the step past the window", 900 + kLongStep + 540, 5000, 1440, 0, false},
        // Occurrences given out: the walk goes on to the next one in the window, if any.
        {"occurrences given out at the first Monday's end", 5000, 900, 900, 5000 - 901 - (kLongStep - 1), true},
        {"occurrences given out one short of the window's", 5000, 1439, 1439, 5000 - 1440 - (kLongStep - 1), true},
        {"occurrences given out with the window's", 5000, 1440, 1440, 5000 - 1441 - (kLongStep - 1), false},
    };
    for (const Case &c : cases) {
        ExpandBudget b;
        b.stepsLeft = c.steps;
        b.occurrencesLeft = c.occurrences;
        EXPECT_EQ(Ics::expand(item.event, *item.recurrence, start.toMSecsSinceEpoch(),
                              start.addDays(7).toMSecsSinceEpoch(), b)
                      .size(),
                  c.found)
            << c.what;
        EXPECT_EQ(b.stepsLeft, c.stepsLeft) << c.what;
        EXPECT_EQ(b.cutShort, c.cutShort) << c.what;
    }
}

// A counted rule is walked once, when its file is read, and rewritten to end
// at its last occurrence; the walks of one event together take at most 1,000
// steps (charged as an expansion charges them), counted as the file's work.
// A rule not walked to its end stays counted. What the rules, the listed dates
// and the moved occurrences give is the span of the series: a query outside it
// skips the file.
TEST(HostileRules, CountedRulesAreWalkedOnceWithinABudgetAndTheSeriesSpanIsKept) {
    constexpr qint64 kOpen = std::numeric_limits<qint64>::max();
    const QDateTime start = utc("2026-03-02T09:00:00Z");
    auto at = [](const char *iso) { return utc(iso).toMSecsSinceEpoch(); };
    struct Case {
        const char *what;
        QByteArray lines;  // the master's rules and dates
        QByteArray moved;  // an override: its recurrence id and new start
        qint64 work;
        qint64 first, lastEnd;  // lastEnd: the last occurrence's end (a second long)
    };
    const Case cases[] = {
        {"five days", "RRULE:FREQ=DAILY;COUNT=5\n", {}, 5, at("2026-03-02T09:00:00Z"), at("2026-03-06T09:00:01Z")},
        {"the whole walk",
         "RRULE:FREQ=DAILY;COUNT=1000\n",
         {},
         1000,
         at("2026-03-02T09:00:00Z"),
         at("2028-11-25T09:00:01Z")},
        {"more than the walk takes", "RRULE:FREQ=DAILY;COUNT=1001\n", {}, 0, at("2026-03-02T09:00:00Z"), kOpen},
        {"two that the walk takes",
         "RRULE:FREQ=DAILY;COUNT=500\nRRULE:FREQ=WEEKLY;COUNT=500\n",
         {},
         1000,
         at("2026-03-02T09:00:00Z"),
         at("2035-09-24T09:00:01Z")},
        {"the second past what is left",
         "RRULE:FREQ=DAILY;COUNT=501\nRRULE:FREQ=WEEKLY;COUNT=500\n",
         {},
         501,
         at("2026-03-02T09:00:00Z"),
         kOpen},
        // 900 minutes of the first Monday, then a step through six days of
        // minutes; the work counts the times such a step looks at past a day's too.
        {"a step past the walk",
         "RRULE:FREQ=MINUTELY;BYDAY=MO;COUNT=1000\n",
         {},
         1000 + 7 * 1440 - 1440,
         at("2026-03-02T09:00:00Z"),
         kOpen},
        {"until a time",
         "RRULE:FREQ=WEEKLY;UNTIL=20260323T090000Z\n",
         {},
         0,
         at("2026-03-02T09:00:00Z"),
         at("2026-03-23T09:00:01Z")},
        {"open", "RRULE:FREQ=WEEKLY\n", {}, 0, at("2026-03-02T09:00:00Z"), kOpen},
        {"a listed date later",
         "RRULE:FREQ=DAILY;COUNT=2\nRDATE:20260401T090000Z\n",
         {},
         2,
         at("2026-03-02T09:00:00Z"),
         at("2026-04-01T09:00:01Z")},
        {"a listed date earlier",
         "RDATE:20260301T090000Z\n",
         {},
         0,
         at("2026-03-01T09:00:00Z"),
         at("2026-03-02T09:00:01Z")},
        {"one moved earlier", "RRULE:FREQ=WEEKLY;COUNT=5\n",
         "RECURRENCE-ID:20260309T090000Z\nDTSTART:20260301T090000Z\n", 5, at("2026-03-01T09:00:00Z"),
         at("2026-03-30T09:00:01Z")},
        {"one moved later", "RRULE:FREQ=WEEKLY;COUNT=5\n", "RECURRENCE-ID:20260309T090000Z\nDTSTART:20260410T090000Z\n",
         5, at("2026-03-02T09:00:00Z"), at("2026-04-10T09:00:01Z")},
    };
    for (const Case &c : cases) {
        QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:s\nSUMMARY:S\nDTSTART:" +
                          start.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1() + "\nDURATION:PT1S\n" + c.lines +
                          "END:VEVENT\n";
        if (!c.moved.isEmpty())
            text += "BEGIN:VEVENT\nUID:s\nSUMMARY:S (moved)\n" + c.moved + "DURATION:PT1S\nEND:VEVENT\n";
        text += "END:VCALENDAR\n";
        const IcsItem item = Ics::parse(text.replace("\n", "\r\n"), {});
        ASSERT_TRUE(item.recurrence) << c.what;
        EXPECT_EQ(item.work, c.work) << c.what;
        auto when = [&](qint64 ms) {
            return ms == kOpen ? QString("open") : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
        };
        EXPECT_EQ(when(item.recurrence->firstMs), when(c.first)) << c.what;
        EXPECT_EQ(when(item.recurrence->lastEndMs), when(c.lastEnd)) << c.what;
    }
}

class HostileRuleFolders : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
    VdirFixture fx;
    VdirConfig config() const { return VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent}; }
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
        bool cut = false;  // more than one event may have around the days asked about (and today)
    };
    const Case cases[] = {
        {"rare", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29", true, 1, true},
        {"costly", "FREQ=MINUTELY;BYDAY=MO", true, 10, false, true},
        {"dense-days", "FREQ=MINUTELY", false, 10, false, true},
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
        if (c.cut)
            said += "wrenfield: calendar event in " + dir.toStdString() +
                    "/rule.ics has more occurrences than its share of an expansion takes; only its first occurrences "
                    "are read\n";
        const QDateTime from = utc("2026-03-02T09:00:00Z"), to = utc("2026-03-02T09:10:00Z");
        VdirCalStore store(VdirConfig{{VdirRoot{own.root(), false}}, {}, {}, fixturePresent});
        store.events(from, to, {dir});
        EXPECT_EQ(store.reading(), c.offThisThread) << c.folder;
        EXPECT_EQ(eventsRead(store, from, to, {dir}).size(), 1 + c.occurrences) << c.folder;
        store.reset();  // read afresh: not said again
        store.events(from, to, {dir});
        ASSERT_TRUE(readsDone(store)) << c.folder;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
}

// A file whose occurrences around the days asked about take more steps than
// its share, or more than one event may have, keeps its first ones and is said
// once; it takes nothing from the others: the stand-up after costly files is found.
TEST_F(HostileRuleFolders, NoFileStarvesAnotherAndOneCutShortIsSaidOnce) {
    // Ten legal rules, each walking a week of minutes from one Monday's occurrence to the next.
    QByteArray tenRules;
    for (int r = 0; r < 10; ++r)
        tenRules +=
            QByteArray(r ? "\nRRULE:" : "") + "FREQ=MINUTELY;BYDAY=MO;BYHOUR=0;BYMINUTE=" + QByteArray::number(r);
    // 50,000 starts a minute apart, from a week before the stand-up.
    QByteArray rdates = "BEGIN:VEVENT\nUID:rdates\nSUMMARY:rdates\nDTSTART:20260223T090000Z\nDURATION:PT1S\n";
    const QDateTime first = utc("2026-02-23T09:00:00Z");
    for (int i = 1; i < 50000; ++i)
        rdates += "RDATE:" + first.addSecs(60LL * i).toString("yyyyMMddTHHmmssZ").toLatin1() + "\n";
    rdates += "END:VEVENT\n";
    enum class Said { never, whenCut, always };
    struct Case {
        const char *what;
        int files;
        QByteArray body;
        const char *from;  // ten minutes, from here, hold ten occurrences of each file
        Said said;
    };
    const Case cases[] = {
        {"five costly files", 5, event("costly", tenRules), "2026-03-09T00:00:00Z", Said::never},
        {"fifty costly files", 50, event("costly", tenRules), "2026-03-09T00:00:00Z", Said::whenCut},
        {"every minute since 1900", 1, event("minutely", "FREQ=MINUTELY", "19000101T000000Z"), "2026-03-02T09:00:00Z",
         Said::always},
        {"50,000 extra starts", 1, rdates, "2026-03-02T09:00:00Z", Said::always},
    };
    for (const Case &c : cases) {
        const VdirFixture own;
        const QString dir = own.collection("work");
        own.item(dir, "standup.ics", event("Standup", "FREQ=WEEKLY"));
        QStringList files;
        for (int i = 0; i < c.files; ++i)
            files << own.item(dir, QString("rule-%1.ics").arg(i, 2, 10, QChar('0')), c.body);
        const QDateTime from = utc("2026-03-02T09:00:00Z"), to = from.addSecs(600);
        testing::internal::CaptureStderr();
        // The weeks first expanded around the present reach back a day before
        // the days asked about: one expansion answers every query.
        const QDateTime present = utc("2026-03-10T09:00:00Z");
        VdirCalStore store(VdirConfig{{VdirRoot{own.root(), false}}, {}, {}, [present] { return present; }});
        store.events(from, to, {dir});
        ASSERT_TRUE(readsDone(store)) << c.what;
        const QList<CalEvent> now = eventsRead(store, from, to, {dir});
        EXPECT_EQ(std::count_if(now.begin(), now.end(), [](const CalEvent &e) { return e.title == "Standup"; }), 1)
            << c.what;
        QMap<QString, int> shown;
        for (const CalEvent &e : eventsRead(store, utc(c.from), utc(c.from).addSecs(600), {dir})) ++shown[e.id];
        store.reset();  // read afresh: not said again
        store.events(from, to, {dir});
        ASSERT_TRUE(readsDone(store)) << c.what;
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());

        // Past three files cut short, they are one line for their folder.
        const QRegularExpressionMatch folded =
            QRegularExpression("^wrenfield: calendar folder " + QRegularExpression::escape(dir) +
                                   " has (\\d+) files whose events have more occurrences than their share of an "
                                   "expansion takes \\((.*) and \\d+ more\\); only their first occurrences are read$",
                               QRegularExpression::MultilineOption)
                .match(said);
        QStringList expected, notShown;
        for (const QString &file : std::as_const(files)) {
            const QString line = "wrenfield: calendar event in " + file +
                                 " has more occurrences than its share of an expansion takes; only its first "
                                 "occurrences are read";
            const bool cut = said.contains(line + '\n');
            // Shown, or (where that may be) said, by name or in the folder's line.
            EXPECT_TRUE(shown.value(file) == 10 || (c.said == Said::whenCut && (cut || folded.hasMatch())))
                << c.what << " " << file.toStdString();
            if (c.said != Said::whenCut) {
                EXPECT_EQ(cut, c.said == Said::always) << c.what << " " << file.toStdString();
            }
            if (cut) expected << line;
            if (shown.value(file) != 10) notShown << QFileInfo(file).fileName();
        }
        if (folded.hasMatch()) {
            EXPECT_EQ(folded.captured(1).toInt(), notShown.size()) << c.what;
            EXPECT_EQ(folded.captured(2), notShown.mid(0, 3).join(", ")) << c.what;
            expected << folded.captured(0);
        }
        QStringList lines = said.split('\n', Qt::SkipEmptyParts);
        lines.sort();
        EXPECT_EQ(lines, expected) << c.what;  // each once
    }
}

}  // namespace
