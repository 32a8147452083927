/*
 * Checks how the next activity is drawn: which activities form the pool, when a chain or an anchor
 * settles the pick, and how weights and one random number settle it otherwise. Tests of the whole
 * path go through Call::run into Engine::draw and look at the pick, the pool and the anchored
 * flag. Tests of single factors build a day view and pass it to Engine::drawWeights, and the final
 * choice by weight is tested on Engine::weightedIndex. The random number is fixed, so the order of
 * a catalog matters: 0 lands on the first of the pool, a number near 1 at its end.
 */
#include "engine/draw.h"
#include "engine/starter.h"
#include "engine/sun.h"
#include "support/fake_random.h"
#include "tests/engine/rule_fixtures.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QDateTime on(int y, int m, int d, int h, int mi = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi), berlin.zone()).toUTC();
}

// The group "clean" is what makes this a room for the weights, not the category alone: "laundry"
// below is also in "home" but gets no room factor.
Activity room(const QString &id) {
    Activity a = act(id, "home");
    a.groups = QStringList{"clean"};
    return a;
}

// The other catalog fields keep their defaults. No category has a rule, so pacing plays no part
// until a test sets `categories`.
Catalog catalogOf(QList<Activity> activities) {
    Catalog c;
    c.activities = std::move(activities);
    return c;
}

QStringList ids(const QList<Activity> &list) {
    QStringList out;
    for (const Activity &a : list) out.append(a.id);
    return out;
}

// One set of inputs for Engine::draw: noon, with nothing recorded, unless a test changes a field.
// Each run builds a fresh random source from `random`, so two runs of the same Call start from the
// same number.
struct Call {
    QList<Done> history;
    QDateTime now = wed(12);
    std::optional<QString> avoid;
    bool reroll = false;
    QList<Done> household;
    QList<Activity> injected;
    double random = 0.0;

    Draw run(const Catalog &c) const {
        FixedRandom rng({random});
        return Engine::draw(c, history, now, avoid, reroll, household, injected, rng, berlin);
    }
};

}  // namespace

TEST(Draw, FallsBackToTheFreeChoice) {
    Call call;
    const Draw empty = call.run(Catalog{});
    EXPECT_EQ(empty.pick, Engine::freeChoice());
    EXPECT_EQ(ids(empty.pool), QStringList{"free-choice"});
    EXPECT_FALSE(empty.anchored);

    // The avoided activity stays out at every level, even when it is the only one there is: the
    // draw then gives the free choice rather than repeat it.
    call.avoid = "only";
    Activity only = act("only");
    EXPECT_EQ(call.run(catalogOf({only})).pick.id, "free-choice");
    EXPECT_EQ(call.run(catalogOf({only, act("other")})).pick.id, "other");
    call.avoid.reset();

    // An activity that only the last level admits still comes before the free choice.
    Activity later = act("later");
    later.notFirst = true;
    EXPECT_EQ(call.run(catalogOf({later})).pick.id, "later");

    // Once the day is closed only after-day activities remain.
    Activity closer = act("closer");
    closer.endsDay = true;
    call.history = {rec("closer", wed(9))};
    EXPECT_EQ(call.run(catalogOf({closer, only})).pick.id, "free-choice");
}

TEST(Draw, InjectedActivitiesJoinAfterTheCatalog) {
    Activity walk = act("walk");
    Activity impostor = act("walk", "play", 50);
    Activity mission = act("mission");
    Call call;
    // An injected activity is dropped when the catalog already has its id, so the "walk" of weight
    // 50 never competes. Injected ones are not compared with each other: "mission" given twice
    // stands in the pool twice.
    call.injected = {impostor, mission, mission};
    const Draw d = call.run(catalogOf({walk}));
    EXPECT_EQ(ids(d.pool), (QStringList{"walk", "mission", "mission"}));
    EXPECT_EQ(d.pool[0], walk);  // the catalog's version
}

TEST(Draw, ExclusionsHoldAtEveryLevel) {
    Activity a = act("a"), b = act("b");
    Activity weekly = room("weekly");
    // A single "already done" mark keeps this out for the week, although two times a week are
    // allowed.
    weekly.weeklyMax = 2;
    Activity plain = room("plain");
    const Catalog c = catalogOf({a, b, weekly, plain});

    Done doneYesterday = rec("weekly", wed(9).addDays(-1), "home");
    // The mark is this note on a skipped record with no `completed` value. The copies below differ
    // only in id and time.
    doneYesterday.note = "already done";
    doneYesterday.skipped = true;
    doneYesterday.completed.reset();
    Done plainYesterday = doneYesterday;
    plainYesterday.id = "plain";
    Done aToday = doneYesterday;
    aToday.id = "a";
    aToday.at = wed(8);

    // A note of the user's own is no "already done" mark.
    Done plainNoted = rec("plain", wed(10), "home");
    plainNoted.note = "felt good";

    Call call;
    call.history = {doneYesterday, plainYesterday, aToday, plainNoted};
    // Another member claimed "b" at 9:00; the claim is over, it still keeps "b" out today.
    Done claim = rec("b", wed(9), "rest");
    claim.note = "household";
    claim.completed = false;
    call.household = {claim};
    // "a" is out by its mark from 8:00 today, "b" by the claim and "weekly" by yesterday's mark.
    // "plain" remains, because its own mark is from yesterday and today's record carries a
    // different note.
    EXPECT_EQ(ids(call.run(c).pool), QStringList{"plain"});

    // Tomorrow "b" and "a" are back; "weekly" stays out within its weekly window.
    call.now = wed(12).addDays(1);
    EXPECT_EQ(ids(call.run(c).pool), (QStringList{"a", "b", "plain"}));

    // A mark exactly a week old has left the weekly window.
    Done weekOld = doneYesterday;
    weekOld.at = call.now.addDays(-7);
    call.history = {weekOld};
    EXPECT_EQ(ids(call.run(c).pool), (QStringList{"a", "b", "weekly", "plain"}));
}

TEST(Draw, ChainsAndAnchors) {
    struct Case {
        const char *what;
        QList<Activity> activities;
        QList<Done> history;
        QDateTime now;
        bool reroll;
        double random;
        const char *pick;
        // True when a chain or an anchor settled the pick, false when the weights did. Where both
        // ways lead to the same activity, only this flag tells them apart.
        bool anchored;
    };
    Activity a = act("a", "x");
    Activity b = act("b", "y");
    // `next` names the activity this one comes after, not the one that follows it: once "a" is the
    // latest record, "b" is due.
    b.next = "a";
    Activity spanAll = act("span-all", "z");
    spanAll.anchor = "0:00-24:00";
    Activity first = act("first", "z");
    first.anchor = "first";
    Activity noon = act("noon", "z");
    noon.anchor = "12:00-13:00";
    Activity lunch = act("lunch", "z");
    lunch.anchor = "12:30-14:00";
    Activity noonToo = act("noon-too", "z");
    noonToo.anchor = "11:00-13:00";
    Activity plain = act("plain", "w");
    Activity playA = act("play-a", "play");
    Activity playB = act("play-b", "play");
    playB.next = "play-a";
    playB.anchor = "0:00-24:00";

    // The random number is mostly chosen so that the weights alone would give another pick. In the
    // first case 0 would land on "span-all", so "b" can only come from the chain; at 12:45 it
    // would land on "lunch", so "noon" can only come from its earlier end. With "span-all" on a
    // reroll and "play-b" at level 1 the pick proves nothing by itself, and the flag shows that no
    // chain or anchor was used.
    const Case cases[] = {
        {"chain after its activity, over an open anchor",
         {spanAll, a, b},
         {rec("a", wed(10), "x")},
         wed(12),
         false,
         0,
         "b",
         true},
        {"a chain follows only the latest record",
         {spanAll, a, b},
         {rec("a", wed(10), "x"), rec("plain", wed(11), "w")},
         wed(12),
         false,
         0,
         "span-all",
         true},
        {"no chain on a reroll", {spanAll, a, b}, {rec("a", wed(10), "x")}, wed(12), true, 0, "span-all", false},
        {"first beats a span on an empty day", {noon, first}, {}, wed(12, 30), false, 0.99, "first", true},
        {"the span that closes first wins",
         {lunch, noon},
         {rec("plain", wed(9), "w")},
         wed(12, 45),
         false,
         0,
         "noon",
         true},
        {"of equal ends the earlier in pool order wins",
         {noonToo, noon},
         {rec("plain", wed(9), "w")},
         wed(12, 45),
         false,
         0,
         "noon-too",
         true},
        {"an anchor outside its span does nothing", {noon, plain}, {}, wed(15), false, 0.99, "plain", false},
        {"no chain or anchor at level 1",
         {playA, playB},
         {rec("play-a", wed(10), "play")},
         wed(12),
         false,
         0.99,
         "play-b",
         false},
    };
    for (const Case &c : cases) {
        Call call;
        call.history = c.history;
        call.now = c.now;
        call.reroll = c.reroll;
        call.random = c.random;
        const Draw d = call.run(catalogOf(c.activities));
        EXPECT_EQ(d.pick.id, c.pick) << c.what;
        EXPECT_EQ(d.anchored, c.anchored) << c.what;
        EXPECT_EQ(d.pool.size(), c.activities.size()) << c.what;  // the level's full pool either way
    }
}

TEST(Draw, SunAnchorOpensForTwoAndAHalfHoursFromSunrise) {
    // At 40° N on the meridian the sun rises at 7:15 in Berlin that day: the
    // window's end falls on a whole minute.
    Catalog c = catalogOf({act("plain", "w")});
    c.latitude = 40;
    c.longitude = 0;
    Activity sun = act("morning", "z");
    sun.anchor = "sun";
    c.activities.prepend(sun);
    Engine::clearSunCache();
    const double rise = Engine::sunOnHouse(wed(12), c, berlin).rise;
    // The times below build on this value, so the test stops here if it differs. 7.25 × 3600 is
    // exactly 26100 seconds, and the cast to whole seconds loses nothing.
    ASSERT_EQ(rise, 7.25);
    Call call;
    call.random = 0.99;
    call.now = berlin.startOfDay(wed(12)).addSecs(qint64(rise * 3600));
    EXPECT_TRUE(call.run(c).anchored);
    // The window includes its start but not its end: open at 7:15, closed at 9:45 sharp. With the
    // anchor gone, 0.99 lands on "plain", the last of the pool.
    call.now = call.now.addSecs(2.5 * 3600);
    const Draw late = call.run(c);
    EXPECT_FALSE(late.anchored);
    EXPECT_EQ(late.pick.id, "plain");
}

// Today runs from local midnight up to the next one, in time order; records at
// the same instant keep their order in the history.
TEST(Draw, TodayIsTheLocalDayInTimeOrder) {
    const QDateTime midnight = berlin.startOfDay(wed(12));
    const QList<Done> history = {rec("tie-1", wed(12)),     rec("tie-2", wed(12)),
                                 rec("late", wed(23, 59, 59)), rec("midnight", midnight),
                                 rec("before", midnight.addSecs(-1)), rec("next", berlin.addDays(midnight, 1))};
    // The view is taken at noon, yet "late" at 23:59:59 belongs to today: the local date decides,
    // not whether a record lies ahead of now.
    const auto day = Engine::dayView(Catalog{}, history, wed(12), {}, {}, berlin);
    QStringList today;
    for (const Done &d : day.today) today.append(d.id);
    EXPECT_EQ(today, (QStringList{"midnight", "tie-1", "tie-2", "late"}));
}

TEST(Draw, RepetitionWeighsOnARerollAtLevelZero) {
    // Two records of category x today: another x weighs 0.2 against 1 for a y.
    Activity c1 = act("c1", "x");
    // "b1" is the latest record, so without the reroll this chain would pick "c1" whatever the
    // random number. The reroll leaves the choice to the weights, which add up to 1.2.
    c1.next = "b1";
    const Catalog c = catalogOf({c1, act("d1", "y")});
    Call call;
    call.history = {rec("a1", wed(9), "x"), rec("b1", wed(10), "x")};
    call.reroll = true;
    call.random = 0.16;  // r = 0.192 < 0.2
    EXPECT_EQ(call.run(c).pick.id, "c1");
    call.random = 0.17;  // r = 0.204
    EXPECT_EQ(call.run(c).pick.id, "d1");
}

TEST(Draw, CategoryPacing) {
    // dayStart 8, dayEnd 22, 15:00: p = 0.5; target 4: aim 2.
    struct Case {
        int done;
        double factor;
    };
    // The factors fit 1 + 1.5 × (aim − done) up to the aim: 2 behind gives 4 and 1 behind gives
    // 2.5. Between the aim and the target the factor stays 1, and at the full target of 4 it falls
    // to 0.7.
    const Case cases[] = {{0, 4}, {1, 2.5}, {2, 1}, {3, 1}, {4, 0.7}};
    Catalog c = catalogOf({act("paced", "c")});
    c.categories = {{"c", CategoryRule{4, 99}}};
    for (const Case &k : cases) {
        QList<Done> history;
        for (int i = 0; i < k.done; ++i) history.append(rec("other", wed(9 + i), "c"));
        const auto day = Engine::dayView(c, history, wed(15), {}, {}, berlin);
        // Level 2 keeps repetition out of the result. At level 0 the earlier records of the same
        // category would lower the weight as well.
        EXPECT_DOUBLE_EQ(Engine::drawWeights(c.activities, c, day, 2)[0], k.factor) << "done " << k.done;
    }

    // With dayStart equal to dayEnd the progress is hour − dayStart, clamped to 0 … 1.
    c.dayStart = c.dayEnd = 10;
    c.categories = {{"c", CategoryRule{2, 99}}};
    struct Flat {
        QDateTime now;
        double factor;
    };
    // The target is 2, so the aim is twice the progress. 9:00 gives −1, clamped to 0, and the
    // factor 1; 10:30 gives 0.5, an aim of 1 and 2.5; 11:00 and 20:00 both give 1, an aim of 2 and
    // 4.
    const Flat flat[] = {{wed(9), 1}, {wed(10, 30), 2.5}, {wed(11), 4}, {wed(20), 4}};
    for (const Flat &f : flat) {
        const auto day = Engine::dayView(c, {}, f.now, {}, {}, berlin);
        EXPECT_DOUBLE_EQ(Engine::drawWeights(c.activities, c, day, 2)[0], f.factor) << f.now.toString().toStdString();
    }
}

TEST(Draw, WeightFactors) {
    struct Case {
        const char *what;
        Activity a;
        QList<Done> history;
        QList<Done> household;
        QDateTime now;
        int level;
        double weight;
    };
    Activity light = act("light", "rest", 0.001);
    Activity nan = act("nan", "rest", std::nan(""));
    Activity soft = act("soft", "rest", 2);
    soft.soft = "12:30-14:00";
    Activity sunset = act("sunset", "rest", 2);
    sunset.soft = "sunset";
    Activity walk = act("walk", "outdoors", 2);
    Activity r = room("r");
    Done rated = rec("r", wed(9).addDays(-2), "home");
    Done live = rec("r", wed(11), "home");
    live.note = "live";
    live.completed.reset();
    Done mins = rec("walk", on(2024, 3, 23, 9), "outdoors");
    mins.mins = 30;
    Done hourMins = mins;
    hourMins.mins = 60;
    Done twoHours = mins;
    twoHours.mins = 120;
    Done manyMins = mins;
    manyMins.mins = 150;
    auto withMess = [&](qint64 m) {
        Done d = rated;
        d.mess = m;
        return QList<Done>{d};
    };
    // Another member's completed rating of the same room at `at`.
    auto theirRating = [&](const QDateTime &at, qint64 m) {
        Done d = rec("r", at, "home");
        d.note = "household";
        d.mess = m;
        return QList<Done>{d};
    };

    // A room's factor is 6 when never done, then 3, 1.5 or 1 for a last `mess` of 3, 2 or 1;
    // another member's live room multiplies it by 2.5. The walk weighs 2 by itself. Under 120
    // outdoor minutes this week it gets × 1.5, which makes 3. Under 60 minutes, on the Thursday
    // and Saturday here from 12:00 on, it gets × 2 instead, which makes 4. At 120 minutes nothing
    // is added.
    const Case cases[] = {
        {"a tiny weight counts as 0.01", light, {}, {}, wed(12), 2, 0.01},
        {"a weight that is not a number counts as 0.01", nan, {}, {}, wed(12), 2, 0.01},
        {"soft span open", soft, {}, {}, wed(13), 2, 8},
        {"soft span closed", soft, {}, {}, wed(15), 2, 2},
        {"repetition after one same-category record",
         act("again", "rest", 1),
         {rec("o", wed(9), "rest")},
         {},
         wed(12),
         0,
         0.4},
        {"repetition follows the latest record only",
         act("again", "rest", 1),
         {rec("o", wed(9), "rest"), rec("p", wed(10), "play")},
         {},
         wed(12),
         0,
         1},
        {"repetition ignored above level 0", act("again", "rest", 1), {rec("o", wed(9), "rest")}, {}, wed(12), 1, 1},
        {"never-done room", r, {}, {}, wed(12), 2, 6},
        {"room last rated rough", r, withMess(3), {}, wed(12), 2, 3},
        {"room last rated normal", r, withMess(2), {}, wed(12), 2, 1.5},
        {"room last rated spotless", r, withMess(1), {}, wed(12), 2, 1},
        {"room while another member works on one", r, withMess(1), {live}, wed(12), 2, 2.5},
        {"a later household rating counts", r, withMess(3), theirRating(rated.at.addSecs(1), 1), wed(12), 2, 1},
        {"on equal times the history's rating counts", r, withMess(3), theirRating(rated.at, 1), wed(12), 2, 3},
        {"outdoors on a Saturday afternoon, 30 minutes this week", walk, {mins}, {}, on(2024, 3, 23, 13), 2, 4},
        {"outdoors on a Saturday at noon", walk, {mins}, {}, on(2024, 3, 23, 12), 2, 4},
        {"outdoors on a Saturday morning", walk, {mins}, {}, on(2024, 3, 23, 11), 2, 3},
        {"outdoors on a Saturday afternoon, 60 minutes this week", walk, {hourMins}, {}, on(2024, 3, 23, 13), 2, 3},
        {"outdoors on a Tuesday afternoon", walk, {}, {}, on(2024, 3, 19, 13), 2, 3},
        {"outdoors on a Wednesday afternoon", walk, {}, {}, on(2024, 3, 20, 13), 2, 3},
        {"outdoors on a Thursday afternoon", walk, {}, {}, on(2024, 3, 21, 13), 2, 4},
        {"outdoors with 120 minutes this week", walk, {twoHours}, {}, on(2024, 3, 23, 13), 2, 2},
        {"outdoors with 150 minutes this week", walk, {manyMins}, {}, on(2024, 3, 23, 13), 2, 2},
    };
    for (const Case &c : cases) {
        const Catalog cat = catalogOf({c.a});
        const auto day = Engine::dayView(cat, c.history, c.now, c.household, {}, berlin);
        // The activity is weighed directly, without building a pool, so the rules that keep
        // activities out cannot interfere. That is why the live record may name the very room
        // being weighed.
        EXPECT_DOUBLE_EQ(Engine::drawWeights({c.a}, cat, day, c.level)[0], c.weight) << c.what;
    }

    // Soft sunset: ×4 from three quarters of an hour before sunset, with no upper bound.
    const Catalog cat = catalogOf({sunset});
    auto day = Engine::dayView(cat, {}, wed(12), {}, {}, berlin);
    // Sunset and hour are set by hand in the view, so the bound is exact: 18 − 0.75 = 17.25 is
    // already inside, 17.2 is not.
    day.sunsetH = 18;
    for (auto [hour, weight] : {std::pair{17.2, 2.0}, {17.25, 8.0}, {23.0, 8.0}}) {
        day.hour = hour;
        EXPECT_DOUBLE_EQ(Engine::drawWeights({sunset}, cat, day, 3)[0], weight) << hour;
    }
}

TEST(Draw, NeverDoneRoomRaisesTheHomeAim) {
    Catalog c = catalogOf({room("r"), act("laundry", "home")});
    c.categories = {{"home", CategoryRule{1, 99}}};
    // 15:00 → p = 0.5; aim 0.5 × (1 + 1) = 1 → pacing 2.5.
    const auto day = Engine::dayView(c, {}, wed(15), {}, {}, berlin);
    const auto w = Engine::drawWeights(c.activities, c, day, 2);
    // Both activities share the pacing of "home"; the factor 6 for a never-done room comes on top
    // for the room alone.
    EXPECT_DOUBLE_EQ(w[0], 2.5 * 6);
    EXPECT_DOUBLE_EQ(w[1], 2.5);
    // A room finished by another household member has been done.
    Done theirs = rec("r", wed(8), "home");
    theirs.note = "household";
    theirs.completed = true;
    const auto done = Engine::dayView(c, {}, wed(15), {theirs}, {}, berlin);
    // Without a never-done room the aim is 0.5 × 1, and 1 + 1.5 × 0.5 = 1.75. The other member's
    // record does not count towards the user's own target of 1, or the factor would be 0.7.
    EXPECT_DOUBLE_EQ(Engine::drawWeights({c.activities[1]}, c, done, 2)[0], 1.75);
    // One finished this very moment has been done.
    theirs.at = wed(15);
    const auto justNow = Engine::dayView(c, {}, wed(15), {theirs}, {}, berlin);
    EXPECT_DOUBLE_EQ(Engine::drawWeights({c.activities[1]}, c, justNow, 2)[0], 1.75);
    // One still ahead (the household list reaches hours past now) has not been done yet.
    theirs.at = wed(17);
    const auto ahead = Engine::dayView(c, {}, wed(15), {theirs}, {}, berlin);
    // Only the laundry is passed in, yet the room raises its aim again: the aim depends on the
    // whole catalog, not on the list being weighed.
    EXPECT_DOUBLE_EQ(Engine::drawWeights({c.activities[1]}, c, ahead, 2)[0], 2.5);
}

TEST(Draw, WeightedPick) {
    struct Case {
        QList<double> weights;
        double unit;
        qsizetype index;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The random number times the total gives r, and the weights are taken off it in order until
    // one is larger than what is left. For 1 and 3, r = 0.5 falls in the first; r = 1.0 is no
    // longer below 1 and goes to the second. Three weights of 1e308 act like three equal ones, so
    // 0.5 lands in the middle. Once a weight is infinite the finite ones get nothing: 0.0 gives
    // index 1 and 0.75 gives index 3.
    const Case cases[] = {
        {{1, 3}, 0.125, 0},  // r = 0.5
        {{1, 3}, 0.25, 1},   // r = 1.0
        {{1, 3}, 0.999999, 1},
        {{0.7, 2.5}, std::nextafter(1.0, 0.0), 1},  // rounding leaves r at 0: the last member
        {{2}, 0.5, 0},
        {{1e308, 1e308, 1e308}, 0.5, 1},  // total overflows: proportions kept
        {{1, inf, 5, inf}, 0.0, 1},       // infinite weights share the pick
        {{1, inf, 5, inf}, 0.75, 3},
    };
    for (const Case &c : cases) {
        FixedRandom rng({c.unit});
        EXPECT_EQ(Engine::weightedIndex(c.weights, rng), c.index) << c.unit;
    }

    // Through the draw: huge weights still give a member of the pool.
    const Catalog c = catalogOf({act("a", "r", 1e308), act("b", "r", 1e308), act("c", "r", 1e308)});
    Call call;
    // Three equal weights: 0.9 × 3 = 2.7 lies in the third share, so "c" is picked even though the
    // plain sum would overflow.
    call.random = 0.9;
    const Draw d = call.run(c);
    EXPECT_EQ(d.pick.id, "c");
    EXPECT_FALSE(d.anchored);
}

TEST(Draw, StarterCatalogAcrossADay) {
    // Every hour of a starter day draws an activity of the pool; the first
    // morning break follows the sun anchor of the morning light walk.
    const Catalog c = Engine::starterCatalog(wed(12));
    QList<Done> history;
    // Each pick goes into the history before the next hour, so later draws work with the limits
    // and repetition the earlier ones caused. Hours 5 to 23 make the 19 records checked at the
    // end.
    for (int h = 5; h < 24; ++h) {
        Call call;
        call.history = history;
        call.now = on(2024, 6, 12, h);
        // Steps through 0, 1/7 … 6/7 and stays below 1, so the draws land in different parts of
        // the pool.
        call.random = (h % 7) / 7.0;
        const Draw d = call.run(c);
        // This holds for the free choice too, since the pool then contains it.
        EXPECT_TRUE(d.pool.contains(d.pick)) << h;
        history.append(rec(d.pick.id, call.now, d.pick.category));
    }
    EXPECT_EQ(history.size(), 19);
}
