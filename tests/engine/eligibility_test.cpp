/*
 * Checks which activities the engine offers at levels 0 to 3, and the helper calculations behind
 * that choice. Each eligibility row sets up an activity and a Probe, which holds the catalog,
 * history, clock and sun times; the Probe builds a day view from them, asks the engine once per
 * level and returns the accepted levels as a string to compare. The remaining tests call the
 * engine's week window, span parser, latest-completion and outdoor-minutes functions directly.
 * Rows often come in pairs on either side of a limit, so a changed comparison or constant shows up
 * as a single failing row.
 */
#include "engine/eligibility.h"
#include "engine/starter.h"
#include "tests/engine/rule_fixtures.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The levels (0–3) at which `a` is eligible, as a string such as "0123" or "3".
struct Probe {
    Catalog catalog;
    QList<Done> history;
    // Wednesday noon unless a row overrides it, so rows that set no time are judged at 12:00.
    QDateTime now = wed(12);
    bool reroll = false;
    // Decimal hours, so 6.5 is 6:30. When left unset, the values computed by dayView stay in
    // place.
    std::optional<double> sunrise, sunset;

    // The activity is passed to eligible separately from the catalog, but history rules look
    // records up by id, so it has to be in the catalog too. Working on a copy keeps the Probe
    // unchanged and lets a test call this repeatedly.
    std::string levels(const Activity &a) const {
        Catalog c = catalog;
        // An activity that came out of the catalog, such as "journal" below, is already there;
        // prepending it again would give two entries with one id.
        if (!std::any_of(c.activities.cbegin(), c.activities.cend(), [&](const Activity &o) { return o.id == a.id; }))
            c.activities.prepend(a);
        Engine::DayView day = Engine::dayView(c, history, now, {}, {}, berlin);
        // The overrides must follow dayView, which fills in these hours itself, and precede the
        // eligibility calls that read them.
        if (sunrise) day.sunriseH = *sunrise;
        if (sunset) day.sunsetH = *sunset;
        std::string out;
        // Levels are tried in ascending order and appended as digits, so refusal at level 0 alone
        // gives "123" and refusal everywhere gives "".
        for (int level = 0; level <= 3; ++level)
            if (Engine::eligible(a, c, day, level, reroll, berlin)) out += char('0' + level);
        return out;
    }
};

struct Case {
    const char *what;
    // Receives both objects because a rule often needs matching parts: a field on the activity
    // plus a record, group or time in the Probe. std::function lets rows with and without captures
    // share one table.
    std::function<void(Activity &, Probe &)> setup;
    const char *levels;
};

}  // namespace

// The expected strings show how firmly a rule holds: "" means no level lifts it, "3" that the last
// level alone does, "23" that it is dropped from level 2, and "123" that it binds at level 0 only.
TEST(Eligibility, RulesByLevel) {
    // `a` and the catalog's "room2" share the group "clean" (cap 2, gap 120 minutes).
    auto cleanGroup = [](Activity &a, Probe &p) {
        a.groups = QStringList{"clean"};
        p.catalog.groups = {{"clean", GroupRule{2, 120}}};
        Activity room = act("room2");
        room.groups = QStringList{"clean"};
        // Replaces the whole activity list, so a row that needs further activities must append
        // them after calling this helper.
        p.catalog.activities = {room};
    };
    const Case cases[] = {
        {"plain activity", [](Activity &, Probe &) {}, "0123"},
        {"switched off", [](Activity &a, Probe &) { a.off = true; }, ""},
        {"daily repeats reached",
         [](Activity &a, Probe &p) {
             // "x" is the id the loop below gives the activity, so this record counts as its own
             // repeat and uses up the limit of 1.
             a.maxPerDay = 1;
             p.history = {rec("x", wed(9))};
         },
         ""},
        {"a skipped record is no repeat",
         [](Activity &a, Probe &p) {
             a.maxPerDay = 1;
             Done d = rec("x", wed(9));
             d.skipped = true;
             p.history = {d};
         },
         "0123"},
        {"yesterday's record is no repeat",
         [](Activity &a, Probe &p) {
             a.maxPerDay = 1;
             // One minute before Wednesday's midnight is Tuesday 23:59, the closest case that must
             // not count toward today.
             p.history = {rec("x", wed(0).addSecs(-60))};
         },
         "0123"},
        {"caffeine at 13:59",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"caff"};
             p.now = wed(13, 59);
         },
         "0123"},
        {"caffeine at 14:00",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"caff"};
             // The cutoff itself is already closed: 13:59 passes at every level and 14:00 at none.
             p.now = wed(14);
         },
         ""},
        {"vigorous at 17:59:59",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"vig"};
             p.now = wed(17, 59, 59);
         },
         "0123"},
        {"vigorous at 18:00",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"vig"};
             p.now = wed(18);
         },
         ""},
        {"screen at 19:30",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"screen"};
             p.now = wed(19, 30);
             // The earlier record of "y" keeps the first-break rule out of play; without it that
             // rule alone would already reduce the result to "3", as a later row shows.
             p.history = {rec("y", wed(9))};
         },
         "0123"},
        {"screen at 20:00",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"screen"};
             p.now = wed(20);
             p.history = {rec("y", wed(9))};
         },
         "3"},
        {"screen on a reroll",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"screen"};
             // Same time and history as the accepted 19:30 row, so the reroll flag is the sole
             // cause of the difference.
             p.now = wed(19, 30);
             p.reroll = true;
             p.history = {rec("y", wed(9))};
         },
         "3"},
        {"screen at 21:00 on a reroll",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"screen"};
             p.now = wed(21);
             p.reroll = true;
             p.history = {rec("y", wed(9))};
         },
         "3"},
        {"screen as the first break", [](Activity &a, Probe &) { a.groups = QStringList{"screen"}; }, "3"},
        {"group gap not yet passed",
         [&](Activity &a, Probe &p) {
             cleanGroup(a, p);
             p.history = {rec("room2", wed(10))};
             // 90 minutes after "room2", short of the 120 required. The activity has no record of
             // its own, so the gap is measured from another member of the group.
             p.now = wed(11, 30);
         },
         "123"},
        {"group gap passed",
         [&](Activity &a, Probe &p) {
             cleanGroup(a, p);
             p.history = {rec("room2", wed(10))};
             // Exactly 120 minutes later counts as passed.
             p.now = wed(12);
         },
         "0123"},
        {"group cap reached",
         [&](Activity &a, Probe &p) {
             cleanGroup(a, p);
             // One record of each member makes two, which meets the shared cap. At 15:00 the last
             // one is six hours old, so the gap cannot be what refuses the activity.
             p.history = {rec("room2", wed(8)), rec("x", wed(9))};
             p.now = wed(15);
         },
         ""},
        {"a record outside the group does not count toward its cap",
         [&](Activity &a, Probe &p) {
             cleanGroup(a, p);
             // Must come after cleanGroup, which overwrites the list. "other" has no group, so
             // just one of the two records counts toward the cap of 2.
             p.catalog.activities.append(act("other"));
             p.history = {rec("room2", wed(8)), rec("other", wed(9))};
             p.now = wed(15);
         },
         "0123"},
        {"group without a rule constrains nothing",
         [](Activity &a, Probe &p) {
             a.groups = QStringList{"loose"};
             p.history = {rec("x", wed(8)), rec("x", wed(9)), rec("x", wed(10))};
         },
         "0123"},
        {"category cap reached",
         [](Activity &, Probe &p) {
             p.catalog.categories = {{"rest", CategoryRule{1, 1}}};
             // "y" is not in the catalog, so its category can only come from the record itself.
             p.history = {rec("y", wed(9), "rest")};
         },
         "3"},
        {"category without a rule has no cap",
         [](Activity &, Probe &p) {
             p.history = {rec("y", wed(8)), rec("y", wed(9)), rec("y", wed(10))};
         },
         "0123"},
        {"not first, no records yet", [](Activity &a, Probe &) { a.notFirst = true; }, "3"},
        {"not first after a record",
         [](Activity &a, Probe &p) {
             a.notFirst = true;
             p.history = {rec("y", wed(9))};
         },
         "0123"},
        {"empty months", [](Activity &a, Probe &) { a.months = QList<qint64>{}; }, "3"},
        {"other months",
         [](Activity &a, Probe &) {
             // The fixture's Wednesday lies in month 3, as the next row shows. An empty list, as
             // in the row above, matches no month at all, which differs from leaving the field
             // unset.
             a.months = QList<qint64>{4, 5};
         },
         "3"},
        {"this month", [](Activity &a, Probe &) { a.months = QList<qint64>{3}; }, "0123"},
        {"empty days", [](Activity &a, Probe &) { a.days = QList<qint64>{}; }, "3"},
        {"Wednesday is 4", [](Activity &a, Probe &) { a.days = QList<qint64>{4}; }, "0123"},
        {"after-day before the day closed", [](Activity &a, Probe &) { a.afterDay = true; }, ""},
        {"after-day once the day closed",
         [](Activity &a, Probe &p) {
             a.afterDay = true;
             Activity closer = act("closer");
             // The day closes through a completed record whose catalog entry has endsDay set, so
             // both the entry and the record are needed.
             closer.endsDay = true;
             p.catalog.activities = {closer};
             p.history = {rec("closer", wed(9))};
         },
         "0123"},
        {"ordinary activity once the day closed",
         [](Activity &, Probe &p) {
             Activity closer = act("closer");
             closer.endsDay = true;
             p.catalog.activities = {closer};
             // With the day closed, even level 3 refuses an activity that lacks afterDay.
             p.history = {rec("closer", wed(9))};
         },
         ""},
        {"start window opens at from",
         [](Activity &a, Probe &p) {
             a.from = 8;
             a.to = 22;
             // The window includes its start and excludes its end: 8:00 is inside, 22:00 is
             // outside.
             p.now = wed(8);
         },
         "0123"},
        {"start window 21:59",
         [](Activity &a, Probe &p) {
             a.from = 8;
             a.to = 22;
             p.now = wed(21, 59);
         },
         "0123"},
        {"start window closed at to",
         [](Activity &a, Probe &p) {
             a.from = 8;
             a.to = 22;
             p.now = wed(22);
         },
         "23"},
        {"daylight 17:30, sunset 18",
         [](Activity &a, Probe &p) {
             a.daylight = true;
             p.sunset = 18;
             p.now = wed(17, 30);
         },
         "0123"},
        {"daylight 17:35, sunset 18",
         [](Activity &a, Probe &p) {
             a.daylight = true;
             p.sunset = 18;
             // 25 minutes before sunset is still enough at every level; with 20 minutes left, in
             // the next row, levels 0 and 1 refuse.
             p.now = wed(17, 35);
         },
         "0123"},
        {"daylight 17:40, sunset 18",
         [](Activity &a, Probe &p) {
             a.daylight = true;
             p.sunset = 18;
             p.now = wed(17, 40);
         },
         "23"},
        {"daylight 18:00, sunset 18",
         [](Activity &a, Probe &p) {
             a.daylight = true;
             p.sunset = 18;
             p.now = wed(18);
         },
         "23"},
        {"daylight 18:01, sunset 18",
         [](Activity &a, Probe &p) {
             a.daylight = true;
             p.sunset = 18;
             // Levels 2 and 3 give up the margin before sunset but not sunset itself: 18:00 passes
             // there, 18:01 nowhere.
             p.now = wed(18, 1);
         },
         ""},
        {"daylight, sun never up, 11:36",
         [](Activity &a, Probe &p) {
             a.daylight = true;
             // Equal sunrise and sunset stand for a day without daylight. Levels 2 and 3 still
             // accept until that shared hour has passed, just as with an ordinary sunset.
             p.sunrise = p.sunset = 12;
             p.now = wed(11, 36);
         },
         "23"},
        {"daylight, sun never up, 12:01",
         [](Activity &a, Probe &p) {
             a.daylight = true;
             p.sunrise = p.sunset = 12;
             p.now = wed(12, 1);
         },
         ""},
        {"sun anchor 6:14, sunrise 6:30",
         [](Activity &a, Probe &p) {
             a.anchor = "sun";
             // The anchor's window runs from 15 minutes before sunrise to 3 hours after it. With
             // 6.5 that is 6:15 to 9:30, the start included and the end excluded.
             p.sunrise = 6.5;
             p.now = wed(6, 14);
         },
         "23"},
        {"sun anchor 6:15",
         [](Activity &a, Probe &p) {
             a.anchor = "sun";
             p.sunrise = 6.5;
             p.now = wed(6, 15);
         },
         "0123"},
        {"sun anchor 9:29",
         [](Activity &a, Probe &p) {
             a.anchor = "sun";
             p.sunrise = 6.5;
             p.now = wed(9, 29);
         },
         "0123"},
        {"sun anchor 9:30",
         [](Activity &a, Probe &p) {
             a.anchor = "sun";
             p.sunrise = 6.5;
             p.now = wed(9, 30);
         },
         "23"},
        {"sunset window 16:44",
         [](Activity &a, Probe &p) {
             a.soft = "sunset";
             // This window runs from 75 minutes before sunset to 15 minutes after, here 16:45 to
             // 18:15. Unlike the from/to window, its last minute still counts.
             p.sunset = 18;
             p.now = wed(16, 44);
         },
         "23"},
        {"sunset window 16:45",
         [](Activity &a, Probe &p) {
             a.soft = "sunset";
             p.sunset = 18;
             p.now = wed(16, 45);
         },
         "0123"},
        {"sunset window 18:15",
         [](Activity &a, Probe &p) {
             a.soft = "sunset";
             p.sunset = 18;
             p.now = wed(18, 15);
         },
         "0123"},
        {"sunset window 18:16",
         [](Activity &a, Probe &p) {
             a.soft = "sunset";
             p.sunset = 18;
             p.now = wed(18, 16);
         },
         "23"},
        {"own gap not yet passed",
         [](Activity &a, Probe &p) {
             a.minGap = 120;
             p.history = {rec("x", wed(10))};
             p.now = wed(11, 59);
         },
         "123"},
        {"own gap counts from the latest own record",
         [](Activity &a, Probe &p) {
             a.minGap = 120;
             // The record from 8:00 is four hours old, but the one from 11:00 is just 60 minutes
             // old and decides.
             p.history = {rec("x", wed(8)), rec("x", wed(11))};
             p.now = wed(12);
         },
         "123"},
        {"own gap passed",
         [](Activity &a, Probe &p) {
             a.minGap = 120;
             p.history = {rec("x", wed(10))};
             p.now = wed(12);
         },
         "0123"},
        {"play right after play",
         [](Activity &a, Probe &p) {
             a.category = "play";
             // The latest record shares the activity's category, which level 0 refuses.
             p.history = {rec("y", wed(10), "play")};
         },
         "123"},
        {"play after something else",
         [](Activity &a, Probe &p) {
             a.category = "play";
             // The "rest" record at 10:00 comes between, so the earlier "play" no longer matters.
             p.history = {rec("y", wed(9), "play"), rec("z", wed(10), "rest")};
         },
         "0123"},
    };
    for (const Case &c : cases) {
        // Both objects are rebuilt for each row, so no setup leaks into the next.
        Activity a = act("x");
        Probe p;
        c.setup(a, p);
        EXPECT_EQ(p.levels(a), c.levels) << c.what;
    }
}

// Level 0 refuses a seated activity when the two latest records of today are both seated. Whether
// a record was seated is found through its id in the catalog, so an id that is no longer there
// does not count as seated.
TEST(Eligibility, NoThirdSeatedBreakInARowAtLevelZero) {
    // The starter catalog: "journal", "read", "language" and "sketch" are done
    // seated, "stretch" is not; "gone" is no longer on offer.
    Probe p;
    p.catalog = Engine::starterCatalog(wed(12));
    const auto found = std::find_if(p.catalog.activities.cbegin(), p.catalog.activities.cend(),
                                    [](const Activity &a) { return a.id == "journal"; });
    // Stops the test before the iterator is dereferenced, which would be undefined at the end of
    // the list.
    ASSERT_NE(found, p.catalog.activities.cend());
    const Activity journal = *found;
    // Guards the premise: if the starter catalog stopped marking "journal" as seated, the "123"
    // rows would fail for a misleading reason.
    ASSERT_TRUE(journal.seated.value_or(false));
    const struct {
        const char *what;
        QList<Done> history;
        const char *levels;
    } cases[] = {
        {"after one seated break",
         {rec("stretch", wed(9), "movement-light"), rec("read", wed(10), "learning")},
         "0123"},
        {"after a seated break, then one on foot",
         {rec("read", wed(9), "learning"), rec("stretch", wed(10), "movement-light")},
         "0123"},
        {"after two seated breaks", {rec("read", wed(9), "learning"), rec("language", wed(10), "learning")}, "123"},
        {"after one on foot, then two seated breaks",
         {rec("stretch", wed(8), "movement-light"), rec("read", wed(9), "learning"),
          rec("language", wed(10), "learning")},
         "123"},
        {"after two seated breaks, the earlier one yesterday",
         {rec("read", wed(0).addSecs(-60), "learning"), rec("language", wed(10), "learning")},
         "0123"},
        {"after a seated break and one no longer on offer",
         {rec("gone", wed(9)), rec("read", wed(10), "learning")},
         "0123"},
        {"after a single seated break today", {rec("language", wed(10), "learning")}, "0123"},
    };
    for (const auto &c : cases) {
        // The history alone changes between rows; catalog and clock stay the same.
        p.history = c.history;
        EXPECT_EQ(p.levels(journal), c.levels) << c.what;
    }
}

// The last rating raises the weekly limit above weeklyMax, which is 1 here. A rating of 3 allows
// three completions, so two done still passes and three done does not; a rating of 2 allows two,
// and a rating of 1 leaves the limit at 1.
TEST(Eligibility, WeeklyLimitGrowsWithTheRoomsLastMess) {
    struct Case {
        qint64 mess;
        int doneThisWeek;
        const char *levels;
    };
    const Case cases[] = {{3, 2, "0123"}, {3, 3, ""}, {2, 1, "0123"}, {2, 2, ""}, {1, 1, ""}, {1, 0, "0123"}};
    for (const Case &c : cases) {
        Activity room = act("room");
        room.groups = QStringList{"clean"};
        room.weeklyMax = 1;
        Probe p;
        // The latest completion carries the rating; with nothing done this week
        // it lies before the window.
        Done rated = rec("room", c.doneThisWeek > 0 ? wed(9).addDays(-1) : wed(9).addDays(-10));
        rated.mess = c.mess;
        p.history = {rated};
        // Adds the remaining completions on earlier days, two days back, then three. Prepending
        // keeps the history oldest first with the rated record last, and since none falls on
        // today, the weekly limit is tested without daily repeats.
        for (int i = 1; i < c.doneThisWeek; ++i) p.history.prepend(rec("room", wed(9).addDays(-1 - i)));
        EXPECT_EQ(p.levels(room), c.levels) << "mess " << c.mess << ", done " << c.doneThisWeek;
    }
}

// An activity restricted to certain days counts from the start of the current unbroken run of
// those days; one without a restriction counts over the last seven days.
TEST(Eligibility, WeeklyWindowFollowsTheRunOfAllowedDays) {
    auto on = [](int y, int m, int d, int h = 12) {
        // Builds the time in Berlin and converts it to UTC, so expected starts follow local
        // midnight even when the clocks change between start and now.
        return QDateTime(QDate(y, m, d), QTime(h, 0), berlin.zone()).toUTC();
    };
    auto midnight = [&](int y, int m, int d) { return on(y, m, d, 0); };
    Activity weekend = act("w");
    // Days are numbered from Sunday as 1 to Saturday as 7, unlike QDate::dayOfWeek, where Monday
    // is 1. The run Saturday to Sunday therefore wraps from 7 to 1.
    weekend.days = QList<qint64>{1, 7};
    Activity workdays = act("wd");
    workdays.days = QList<qint64>{2, 3, 4, 5, 6};
    Activity anyDay = act("a");
    Activity allDays = act("all");
    // With every day allowed the run has no beginning, so the result must equal that of an
    // activity without days.
    allDays.days = QList<qint64>{1, 2, 3, 4, 5, 6, 7};

    struct Case {
        const char *what;
        Activity a;
        QDateTime now;
        QDateTime start;
    };
    // For a run of days the start is one second before the first day's midnight, because the start
    // itself is excluded and a record at exactly 0:00 has to count. Sunday 24 March thus gives
    // Friday 23:59:59.
    const Case cases[] = {
        {"weekend on Sunday", weekend, on(2024, 3, 24), midnight(2024, 3, 23).addSecs(-1)},
        {"weekend on Saturday", weekend, on(2024, 3, 23), midnight(2024, 3, 23).addSecs(-1)},
        {"weekend on the Sunday the clocks move", weekend, on(2024, 3, 31), midnight(2024, 3, 30).addSecs(-1)},
        {"workdays on Wednesday", workdays, on(2024, 3, 20), midnight(2024, 3, 18).addSecs(-1)},
        {"workdays on Monday", workdays, on(2024, 3, 18), midnight(2024, 3, 18).addSecs(-1)},
        {"no days", anyDay, on(2024, 3, 20), on(2024, 3, 13)},
        {"all seven days", allDays, on(2024, 3, 20), on(2024, 3, 13)},
    };
    for (const Case &c : cases) EXPECT_EQ(Engine::weekWindowStart(c.a, c.now, berlin), c.start) << c.what;

    // Last Friday's record does not count against a workday limit on Monday.
    workdays.weeklyMax = 1;
    // The table above holds copies of the activities, so setting weeklyMax here does not affect
    // it. On Monday the window has just begun, at Sunday 23:59:59.
    Probe p;
    p.now = on(2024, 3, 18);
    p.history = {rec("wd", on(2024, 3, 15))};
    EXPECT_EQ(p.levels(workdays), "0123");
    // A record from this morning lies inside the new window and uses up the limit of 1.
    p.history.append(rec("wd", on(2024, 3, 18, 9)));
    EXPECT_EQ(p.levels(workdays), "");
    // Nor does one in the window's very first second (Sunday 23:59:59).
    p.history = {rec("wd", midnight(2024, 3, 18).addSecs(-1))};
    EXPECT_EQ(p.levels(workdays), "0123");
}

// Hours come back as decimals, so "12:30" and "12.5" give the same value. A span needs exactly two
// non-empty parts around dashes; extra dashes are skipped, and unreadable minutes count as zero.
TEST(Eligibility, ParseSpan) {
    using Engine::Span;
    struct Case {
        const char *text;
        // Empty for text that is no span, such as an anchor word. An end before the start, as in
        // "22-6", is returned as written and not rejected. Exponents, hex, "nan" and a leading
        // space are refused, although common number parsers accept some of them.
        std::optional<Span> span;
    };
    const Case cases[] = {
        {"12:00-13:00", Span{12, 13}},
        {"12:30-14:00", Span{12.5, 14}},
        {"7:30-9", Span{7.5, 9}},
        {"9-17", Span{9, 17}},
        {"12.5-14", Span{12.5, 14}},
        {"22-6", Span{22, 6}},
        {"7:xx-9", Span{7, 9}},
        {"--9--17--", Span{9, 17}},
        {"sun", std::nullopt},
        {"first", std::nullopt},
        {"12:00", std::nullopt},
        {"8-9-10", std::nullopt},
        {"", std::nullopt},
        {"nan-inf", std::nullopt},
        {"1e1-12", std::nullopt},
        {"0x10-12", std::nullopt},
        {" 9-12", std::nullopt},
        {"x-12", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(Engine::parseSpan(c.text), c.span) << c.text;
}

TEST(Eligibility, LatestCompletedAndOutdoorMinutes) {
    Done started = rec("room", wed(11));
    // A record without a completed value and one where it is false are both passed over, so the
    // result is empty.
    started.completed.reset();
    Done notDone = rec("room", wed(10));
    notDone.completed = false;
    EXPECT_TRUE(Engine::latestCompleted({started, notDone}).isEmpty());

    Done first = rec("room", wed(9));
    first.note = "first";
    Done sameInstant = rec("room", wed(9));
    // The notes tell apart two records with the same id and time; on a tie the one listed first is
    // kept.
    sameInstant.note = "second";
    Done earlier = rec("room", wed(8));
    // The 8:00 record comes after the 9:00 ones, so the result cannot depend on the last entry
    // winning, and the unfinished 11:00 record must not win by being newest.
    const auto latest = Engine::latestCompleted({first, sameInstant, earlier, started});
    ASSERT_TRUE(latest.contains("room"));
    EXPECT_EQ(latest["room"].note, "first");

    const QDateTime now = wed(12);
    Done withMins = rec("walk", now.addDays(-2), "outdoors");
    withMins.mins = 40;
    // Without recorded minutes an outdoor break counts as 25.
    Done noMins = rec("walk", now.addSecs(-60), "outdoors");
    Done atNow = rec("walk", now, "outdoors");
    // 604800 seconds are exactly seven days. That edge is excluded, while a record at now itself
    // is included.
    Done tooOld = rec("walk", now.addSecs(-604800), "outdoors");
    Done future = rec("walk", now.addSecs(1), "outdoors");
    Done indoors = rec("read", now.addSecs(-60), "learning");
    Done unfinished = rec("walk", now.addSecs(-60), "outdoors");
    unfinished.completed.reset();
    // Three records count: 40 recorded minutes plus 25 each for the two without minutes, 90 in
    // total. The others drop out for being too old, in the future, in another category or
    // unfinished.
    EXPECT_DOUBLE_EQ(
        Engine::outdoorMinutes({withMins, noMins, atNow, tooOld, future, indoors, unfinished}, now, berlin),
        40 + 25 + 25);
}
