// The morning ritual and the relay, on the fake scheduler: the settle timers
// that start a sync pass, the ritual the relay client is given, and a ritual
// from the phone applied to the day.
#include "day_rig.h"
#include "engine/starter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using Ritual = RelayClient::MorningRitual;
using RitualTodo = RelayClient::RitualTodo;

// Whole seconds since 1970 with the milliseconds as the fraction, the unit the ritual's times use:
// 08:30:00.250 ends in .25.
double seconds(const QDateTime &t) { return double(t.toMSecsSinceEpoch()) / 1000.0; }

// A file that cannot be opened reads as empty, the same as an empty file, so a caller comparing
// contents must first check that it got some bytes.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The day model and the controller, wired, not launched (no tick runs).
void wired(DayRig &rig) {
    // The ASSERTs below need a function returning void, and a failing one leaves only this helper:
    // the calling test goes on after the call.
    rig.make();
    rig.app->wireMorningRitualSync();
    ASSERT_TRUE(rig.relay.ritualProvider);
    ASSERT_TRUE(rig.relay.remoteRitual);
}

// The three ticks fall 0.9 s apart, inside the two-second window, so each change has to restart
// the timer. A timer left running from the first tick would fire 0.2 s after the last one, and the
// check at 1.999 s would see it.
TEST(MorningRitualSync, TicksAndToDosStartOnePassTwoSecondsAfterTheyStopChanging) {
    DayRig rig;
    wired(rig);
    // Ten seconds is well past the settle time, so a pass started by the wiring itself would have
    // shown by now.
    rig.run(10);
    EXPECT_EQ(rig.relay.count("sync"), 0) << "what is there at wiring starts nothing";

    rig.b().setChecks({0});
    rig.run(0.9);
    rig.b().setChecks({0, 1});
    rig.run(0.9);
    rig.b().setChecks({0, 1, 2});
    const QDateTime lastTick = rig.now();
    // The two runs add up to exactly 2 s and pin the pass to the millisecond: none at 1.999 s, one
    // at 2.000 s.
    rig.run(1.999);
    EXPECT_EQ(rig.relay.count("sync"), 0);
    rig.run(0.001);
    EXPECT_EQ(rig.relay.count("sync"), 1) << "one pass, two seconds after the last tick";
    rig.run(30);
    EXPECT_EQ(rig.relay.count("sync"), 1);
    // More than 32 seconds have gone by since the last tick, so a stamp taken at sending or at
    // this call would differ.
    EXPECT_EQ(rig.relay.ritualProvider()->updatedAt, seconds(lastTick)) << "stamped when it changed, not when sent";

    rig.b().setChecks({0, 1, 2});  // the same ticks again: no change
    rig.run(5);
    EXPECT_EQ(rig.relay.count("sync"), 1);

    // Only the to-dos change here, so the second pass can come from nothing else.
    rig.b().addTodo("Call the bank", false);
    rig.run(2);
    EXPECT_EQ(rig.relay.count("sync"), 2) << "the to-dos have their own settle timer";
}

// Each case prepares its own rig before the wiring, then asks the provider directly for the
// ritual. No time has to run and no pass is needed.
TEST(MorningRitualSync, TheRitualGivenToTheRelayClientDescribesTheDayHere) {
    struct Case {
        const char *name;
        std::function<void(DayRig &)> set;  // before wiring: not a change
        std::function<void(DayRig &, const Ritual &)> check;
    };
    const Case cases[] = {
        {"nothing ticked, no to-dos", [](DayRig &) {},
         [](DayRig &, const Ritual &r) {
             // Having no ticks is sent as no value at all, while having no to-dos is sent as a
             // list that is empty. The receiving side treats the two differently: a missing list
             // leaves the to-dos alone and an empty one clears them.
             EXPECT_EQ(r.checklist, Engine::morningChecklist());
             EXPECT_FALSE(r.checksDay);
             EXPECT_FALSE(r.checks);
             ASSERT_TRUE(r.todos);
             EXPECT_TRUE(r.todos->isEmpty());
             EXPECT_EQ(r.updatedAt, 0) << "never changed here: the relay client stamps it";
         }},
        {"ticks 3 and 1",
         [](DayRig &rig) {
             // Ticks are kept as a set without order; the ritual has to list them ascending, so 3
             // and 1 go out as 1, 3.
             rig.b().setChecks({3, 1});
         },
         [](DayRig &, const Ritual &r) {
             EXPECT_EQ(r.checksDay, "2026-12-14");
             EXPECT_EQ(r.checks, (QList<qint64>{1, 3}));
         }},
        {"a preview of tomorrow's morning shows no ticks; today's still go",
         [](DayRig &rig) {
             rig.b().setChecks({1});
             rig.app->previewMorning();
             // Makes sure the preview really emptied the ticks on show. Without that, the check
             // below would pass even if the provider read them from there instead of from the
             // stored day.
             ASSERT_TRUE(rig.b().checks().isEmpty());
         },
         [](DayRig &, const Ritual &r) { EXPECT_EQ(r.checks, (QList<qint64>{1})); }},
        {"the catalog's own checklist",
         [](DayRig &rig) {
             Catalog c = rig.b().catalog();
             c.checklist = QStringList{"Water", "Stretch"};
             ASSERT_TRUE(rig.b().writeCatalog(c));
         },
         [](DayRig &, const Ritual &r) {
             EXPECT_EQ(r.checklist, (QStringList{"Water", "Stretch"}));
         }},
        {"a to-do done",
         [](DayRig &rig) {
             DailyTodo t;
             t.id = "t1";
             t.title = "Invoice";
             t.isDone = true;
             t.createdAt = berlin(2026, 12, 14, 8, 0);
             // The 250 ms show that fractions of a second survive the conversion. A quarter is
             // exact in binary, so the doubles can be compared with EXPECT_EQ.
             t.completedAt = berlin(2026, 12, 14, 8, 30, 0).addMSecs(250);
             rig.b().setTodos({t});
         },
         [](DayRig &, const Ritual &r) {
             ASSERT_TRUE(r.todos);
             ASSERT_EQ(r.todos->size(), 1);
             const RitualTodo &t = r.todos->first();
             EXPECT_EQ(t.id, "t1");
             EXPECT_EQ(t.title, "Invoice");
             EXPECT_TRUE(t.isDone);
             EXPECT_FALSE(t.isPinned);
             EXPECT_EQ(t.createdAt, seconds(berlin(2026, 12, 14, 8, 0)));
             EXPECT_EQ(t.completedAt, seconds(berlin(2026, 12, 14, 8, 30)) + 0.25);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig;
        rig.make();
        c.set(rig);
        // Wiring comes after the case's setup, which is why the setup leaves no change stamp and
        // updatedAt stays 0 in the first case.
        rig.app->wireMorningRitualSync();
        const std::optional<Ritual> r = rig.relay.ritualProvider();
        ASSERT_TRUE(r);
        c.check(rig, *r);
    }
}

// Every case starts with ticks 0 and 2, one to-do and the starter catalog, and receives one
// ritual. Each field that the ritual leaves unset must leave its part of the day alone.
TEST(MorningRitualSync, ARitualFromThePhoneIsAppliedToTheDay) {
    struct Case {
        const char *name;
        std::function<void(Ritual &)> shape;  // over: today, no ticks, no checklist, no to-do list
        std::function<void(DayRig &, const QByteArray &catalogBefore)> check;
    };
    // Both the rig's starting time and the ritual's stamp, so "now" in the checks below is this
    // same moment.
    const QDateTime at = berlin(2026, 12, 14, 9, 0);
    const Case cases[] = {
        {"yesterday's ticks clear today's",
         [](Ritual &r) {
             // The tick at 1 belongs to the day before, so it must not show up today; the ticks 0
             // and 2 made here go as well.
             r.checksDay = QString("2026-12-13");
             r.checks = QList<qint64>{1};
         },
         [](DayRig &rig, const QByteArray &) {
             EXPECT_TRUE(rig.b().checks().isEmpty());
             EXPECT_TRUE(rig.b().savedChecks().isEmpty()) << "stored for the day";
         }},
        {"today's ticks; positions no list has are dropped",
         [](Ritual &r) {
             // Positions arrive as 64-bit numbers and are kept as int. 2 to the power of 40 cut
             // down to 32 bits would become 0, a real position, so the range has to be checked
             // before the conversion.
             r.checks = QList<qint64>{-1, 1, 4, qint64(1) << 40};
         },
         [](DayRig &rig, const QByteArray &) {
             // The phone's ticks replace the ones here and are not merged with them: 0 and 2 are
             // gone.
             EXPECT_EQ(rig.b().checks(), (QSet<int>{1, 4}));
         }},
        {"an empty checklist leaves the catalog", [](Ritual &r) { r.checklist = QStringList{}; },
         [](DayRig &rig, const QByteArray &before) { EXPECT_EQ(fileBytes(rig.b().catalogURL()), before); }},
        {"the built-in checklist while the catalog has none writes nothing",
         [](Ritual &r) { r.checklist = Engine::morningChecklist(); },
         [](DayRig &rig, const QByteArray &before) { EXPECT_EQ(fileBytes(rig.b().catalogURL()), before); }},
        {"a new checklist goes into the catalog",
         [](Ritual &r) {
             r.checklist = QStringList{"Water", "Sun"};
         },
         [](DayRig &rig, const QByteArray &) {
             EXPECT_EQ(rig.b().catalog().checklist, (QStringList{"Water", "Sun"}));
             // The catalog is written back whole, so the activities must come through the
             // checklist change in full number.
             EXPECT_EQ(rig.b().catalog().activities.size(), Engine::freshCatalog(rig.now()).activities.size());
             EXPECT_EQ(rig.settings.reloads, 1) << "the settings model's copy follows";
         }},
        {"no to-do list leaves the to-dos", [](Ritual &) {},
         [](DayRig &rig, const QByteArray &) { EXPECT_EQ(rig.b().todos().size(), 1); }},
        {"an empty to-do list clears them", [](Ritual &r) { r.todos = QList<RitualTodo>{}; },
         [](DayRig &rig, const QByteArray &) {
             EXPECT_TRUE(rig.b().todos().isEmpty());
             const QJsonDocument saved = QJsonDocument::fromJson(fileBytes(rig.b().todosURL()));
             EXPECT_TRUE(saved.isArray() && saved.array().isEmpty()) << "saved";
         }},
        {"to-dos with times out of any range",
         [](Ritual &r) {
             // The fields are id, title, done, pinned, created, completed. Between them the two
             // to-dos carry a value that is not a number, one far too large and one below zero.
             r.todos = QList<RitualTodo>{
                 {"a", "Not a number", false, true, std::numeric_limits<double>::quiet_NaN(), 1e300},
                 {"b", "Before 1970", true, false, -5.0, std::numeric_limits<double>::quiet_NaN()},
             };
         },
         [at](DayRig &rig, const QByteArray &) {
             ASSERT_EQ(rig.b().todos().size(), 2);
             const DailyTodo a = rig.b().todos().at(0), b = rig.b().todos().at(1);
             EXPECT_EQ(a.id, "a");
             EXPECT_TRUE(a.isPinned);
             EXPECT_EQ(a.createdAt, at) << "not a number: now";
             // 1e300 seconds is held at the last second of the year 9999, and -5 is raised to
             // 1970. A completion time that is not a number becomes no completion time, even
             // though b is marked done.
             EXPECT_EQ(a.completedAt, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
             EXPECT_EQ(b.createdAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
             EXPECT_FALSE(b.completedAt);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig(at);
        rig.make();
        // Ticks and to-do are set before the wiring, so they do not count as local changes.
        // Otherwise the check for ritual.localChangedAt at the end of the loop would find their
        // stamp.
        rig.b().setChecks({0, 2});
        rig.b().addTodo("Invoice", false);
        wired(rig);
        rig.b().catalog();  // the starter catalog is written on first read
        const QByteArray catalogBefore = fileBytes(rig.b().catalogURL());
        ASSERT_FALSE(catalogBefore.isEmpty());
        Ritual r;
        r.updatedAt = seconds(at);
        r.checksDay = QString("2026-12-14");
        c.shape(r);
        rig.relay.remoteRitual(r);
        c.check(rig, catalogBefore);
        EXPECT_FALSE(rig.defaults.contains("ritual.localChangedAt")) << "what the phone wrote is no local change";
    }
}

// The newer side wins. One second before the local change the phone's empty list is ignored, and
// one second after it the same list clears the to-dos.
TEST(MorningRitualSync, ARitualOlderThanAChangeMadeHereIsNotApplied) {
    DayRig rig;
    // Wired first, unlike in the cases above, so that adding the to-do is stamped as a change made
    // here.
    wired(rig);
    rig.b().addTodo("Invoice", false);
    const double changedAt = seconds(rig.now());
    Ritual older;
    older.updatedAt = changedAt - 1;
    older.todos = QList<RitualTodo>{};
    rig.relay.remoteRitual(older);
    EXPECT_EQ(rig.b().todos().size(), 1) << "the change here is newer";

    // A copy that differs only in its time, so the time alone decides the outcome.
    Ritual newer = older;
    newer.updatedAt = changedAt + 1;
    rig.relay.remoteRitual(newer);
    EXPECT_TRUE(rig.b().todos().isEmpty());
}

// Moving to the 15th empties the ticks on show. Were that stamped as an edit at 08:00, it would
// beat the phone's real ticks from 07:00 and they would be lost.
TEST(MorningRitualSync, ANewDaysEmptyTicksAreNoEditHere) {
    DayRig rig;
    wired(rig);
    rig.b().setChecks({1, 2});  // ticked on the 14th
    rig.runTo(berlin(2026, 12, 15, 8, 0));
    rig.app->showDash();  // the 15th's stored ticks: none
    ASSERT_TRUE(rig.b().checks().isEmpty());

    Ritual phone;  // ticked on the phone at 07:00 on the 15th
    phone.updatedAt = seconds(berlin(2026, 12, 15, 7, 0));
    phone.checksDay = QString("2026-12-15");
    phone.checks = QList<qint64>{0};
    rig.relay.remoteRitual(phone);
    EXPECT_EQ(rig.b().checks(), QSet<int>{0});
}

}  // namespace
