// Other devices' breaks brought into the day by a sync pass: the adopted break
// follows the phone, another device's break starts here while idle, and every
// break finished elsewhere enters the history once.
#include "day_rig.h"

#include <QSet>
#include <gtest/gtest.h>

#include <functional>

namespace {

using SharedBreak = RelayClient::SharedBreak;

// A break as the relay lists it. Without a value for completed it is still open, and with one it
// is finished, whether done (true) or not (false). The source "phone" makes it another device's
// break; tests about this computer's own breaks overwrite it.
SharedBreak phoneBreak(const QString &id, const QDateTime &start, qint64 seconds,
                       std::optional<bool> completed = std::nullopt) {
    SharedBreak d;
    d.id = id;
    d.headline = "Stairs";
    d.subline = "Up and down, twice.";
    d.emoji = "🪜";
    d.bucket = QString("legs");
    d.startedAt = start;
    d.endsAt = start.addSecs(seconds);
    d.source = "phone";
    d.completed = completed;
    return d;
}

// No two records of one break (same activity, same start second).
bool noDuplicates(const Brain &b) {
    // Equal pairs collapse in the set, so it ends up smaller than the history as soon as one break
    // is recorded twice. Times are compared by whole seconds; the milliseconds do not tell two
    // records apart.
    QSet<std::pair<QString, qint64>> seen;
    for (const Done &r : b.history()) seen.insert({r.id, r.at.toSecsSinceEpoch()});
    return seen.size() == b.history().size();
}

// A break begun but not yet checked in: completed, note and minutes stay unset.
Done openRecord(const QString &id, const QDateTime &at) {
    Done r;
    r.id = id;
    r.category = "rest";
    r.at = at;
    return r;
}

// A working block at 09:00 with the relay's breaks as given.
void working(DayRig &rig) {
    rig.startClassicBlock();
    ASSERT_EQ(rig.b().stage(), Stage::working);
}

// One way for finished breaks to arrive, possibly over several passes. The loop below then checks
// the number of records and that no two are of the same break.
struct OnceOnlyCase {
    const char *name;
    std::function<void(DayRig &)> play;  // leaves the relay's list as the last pass saw it
    int records;                         // in the history at the end
};

TEST(RemoteBreaks, ABreakFinishedElsewhereEntersTheHistoryOnce) {
    const OnceOnlyCase cases[] = {
        {"a finished phone break over three passes",
         [](DayRig &rig) {
             // Started 30 minutes ago and ten minutes long, so it is over before the first pass.
             // That pass records it, and the next two get the same list and must add nothing.
             rig.relay.directives = {phoneBreak("p1", rig.now().addSecs(-1800), 600, true)};
             for (int i = 0; i < 3; ++i) rig.app->syncNow();
         },
         1},
        {"a phone break taken here, finished here, then synced finished",
         [](DayRig &rig) {
             // Still has nine minutes to run, so the pass adopts it and starts it here.
             SharedBreak d = phoneBreak("p1", rig.now().addSecs(-60), 600);
             rig.relay.directives = {d};
             rig.app->syncNow();
             ASSERT_EQ(rig.b().stage(), Stage::onBreak);
             ASSERT_EQ(rig.relay.activeID, "p1");
             // Two steps: finishEarly brings up the check-in and finishBreak answers it, which
             // completes the record opened at adoption.
             rig.app->finishEarly();
             rig.app->finishBreak(true);
             // The relay client closes the adopted break and sends it: it comes back finished.
             rig.relay.activeID.reset();
             d.completed = true;
             // With no active break set any more, p1 now looks like any break finished elsewhere.
             // The record made here must be recognised as the same break.
             rig.relay.directives = {d};
             rig.app->syncNow();
             rig.app->syncNow();
         },
         1},
        {"more finished breaks than the processed list keeps",
         [](DayRig &rig) {
             // Each break starts ten minutes before the previous one. The oldest, p249, began
             // about 42.5 hours ago, far inside the 45 days, so the age limit drops none of them.
             for (int i = 0; i < 250; ++i)
                 rig.relay.directives << phoneBreak(QString("p%1").arg(i), rig.now().addSecs(-3600 - 600 * i), 300,
                                                    true);
             rig.app->syncNow();
             const QStringList kept = rig.defaults.stringList("syncedRemoteDirectiveIDs").valueOr({});
             ASSERT_EQ(kept.size(), 200);
             EXPECT_EQ(kept.first(), "p50") << "the most recently processed are kept";
             EXPECT_EQ(kept.last(), "p249");
             // The list has lost p0 to p49 by now. The second pass meets these 50 without a mark,
             // and the history must still end at 250 records.
             rig.app->syncNow();
         },
         250},
        {"finished breaks either side of the history's 45 days",
         [](DayRig &rig) {
             const QDateTime cutoff = rig.now().addSecs(-45 * 86400);
             // The limit itself counts as inside: a break begun exactly 45 days ago is recorded,
             // one begun a second earlier is not.
             rig.relay.directives = {phoneBreak("p1", cutoff, 300, true), phoneBreak("p2", cutoff.addSecs(-1), 300, true)};
             rig.app->syncNow();
         },
         1},
    };
    for (const OnceOnlyCase &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig;
        working(rig);
        c.play(rig);
        EXPECT_EQ(rig.b().history().size(), c.records);
        EXPECT_TRUE(noDuplicates(rig.b()));
    }
}

// Starts from one finished break of 600 s in the "legs" bucket, lets each case change a few
// fields, and compares the whole record. A field filled in by mistake therefore fails the case
// too.
TEST(RemoteBreaks, AFinishedBreakIsRecordedAsTheOtherDeviceTellsIt) {
    struct Case {
        const char *name;
        std::function<void(SharedBreak &)> shape;
        Done want;  // id, category, completed, note, mins, mess (at: the start)
    };
    const Case cases[] = {
        {"done, 20 s: one minute at least", [](SharedBreak &d) { d.endsAt = d.startedAt.addSecs(20); },
         Done{"p1", "outdoors", {}, true, {}, {}, 1.0, {}}},
        {"done, 90 s", [](SharedBreak &d) { d.endsAt = d.startedAt.addSecs(90); },
         Done{"p1", "outdoors", {}, true, {}, {}, 1.5, {}}},
        {"not done: no minutes, the note as it came",
         [](SharedBreak &d) {
             // The break still spans ten minutes from start to end, but a break that was not done
             // gets no minutes from that.
             d.completed = false;
             d.note = QString("");
         },
         Done{"p1", "outdoors", {}, false, QString(""), {}, {}, {}}},
        {"a house bucket", [](SharedBreak &d) { d.bucket = QString("house"); },
         Done{"p1", "home", {}, true, {}, {}, 10.0, {}}},
        {"a bucket that differs in case only", [](SharedBreak &d) { d.bucket = QString("House"); },
         Done{"p1", "outdoors", {}, true, {}, {}, 10.0, {}}},
        {"a known activity gives its category",
         [](SharedBreak &d) {
             // The known activity takes over both fields: the record's id is workout instead of
             // p1, and its category wins over the one the bucket would give.
             d.activityID = QString("workout");
             d.bucket = QString("house");
         },
         Done{"workout", "movement-hard", {}, true, {}, {}, 10.0, {}}},
        {"a mess rating beyond 3", [](SharedBreak &d) { d.mess = 7; },
         Done{"p1", "outdoors", {}, true, {}, {}, 10.0, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig;
        working(rig);
        SharedBreak d = phoneBreak("p1", rig.now().addSecs(-3600), 600, true);
        c.shape(d);
        rig.relay.directives = {d};
        rig.app->syncNow();
        ASSERT_EQ(rig.b().history().size(), 1);
        Done want = c.want;
        // The start depends on the rig's clock, so it is left empty in the table and filled in
        // here.
        want.at = d.startedAt;
        EXPECT_EQ(rig.b().history().first(), want);
        EXPECT_EQ(rig.b().stage(), Stage::working) << "a finished break starts nothing";
    }
}

// Two open breaks are offered in each case. Either the stage allows a start and the first one
// still running is taken, or the stage forbids it and neither is.
TEST(RemoteBreaks, AnOpenBreakStartsHereOnlyWhileAtWork) {
    struct Case {
        const char *name;
        std::function<void(DayRig &)> before;
        qint64 endsIn;  // seconds from now
        bool starts;
    };
    const Case cases[] = {
        {"working", [](DayRig &) {}, 600, true},
        {"paused", [](DayRig &rig) { rig.app->pauseWork(); }, 600, true},
        {"its end has passed", [](DayRig &) {}, -1, false},
        {"it ends this very moment", [](DayRig &) {}, 0, false},
        {"the wheel is up", [](DayRig &rig) { rig.app->breakNow(); }, 600, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig;
        working(rig);
        c.before(rig);
        const Stage before = rig.b().stage();
        // Begun two minutes ago and made to end exactly endsIn from now: with 600 it lasts 720 s,
        // with -1 it lasts 119 s and ended a second ago.
        const SharedBreak first = phoneBreak("p1", rig.now().addSecs(-120), 120 + c.endsIn);
        rig.relay.directives = {first, phoneBreak("p2", rig.now().addSecs(-60), 600)};
        rig.app->syncNow();
        if (!c.starts) {
            // Two different reasons for p1 not to start. With time left on it, the stage is what
            // forbids it, so p2 must not start either and nothing changes. With its time over, p2
            // is next in line.
            if (c.endsIn > 0) {
                EXPECT_EQ(rig.b().stage(), before);
                EXPECT_TRUE(rig.b().history().isEmpty());
                EXPECT_FALSE(rig.relay.activeID);
            } else {
                EXPECT_EQ(rig.relay.activeID, "p2") << "the first open break still running starts";
            }
            continue;
        }
        EXPECT_EQ(rig.b().stage(), Stage::onBreak);
        ASSERT_TRUE(rig.b().act());
        EXPECT_EQ(rig.b().act()->id, "p1");
        EXPECT_EQ(rig.b().act()->name, "Stairs");
        EXPECT_EQ(rig.b().act()->category, "outdoors");
        // The end is the phone's own, not a full break counted from the moment of adoption.
        EXPECT_EQ(rig.b().endAt(), first.endsAt);
        EXPECT_EQ(rig.relay.activeID, "p1") << "only the first open break starts";
        EXPECT_TRUE(rig.overlay.up);
        EXPECT_TRUE(rig.keepAwake.isHeld());
        ASSERT_EQ(rig.b().history().size(), 1);
        // The record opens at the phone's start, two minutes before the pass, with completed and
        // minutes still unset.
        EXPECT_EQ(rig.b().history().first(), (Done{"p1", "outdoors", first.startedAt, {}, {}, {}, {}, {}}));
        EXPECT_FALSE(rig.b().openWork()) << "the work session closed";
        // p2 was passed over and is not in the list.
        EXPECT_EQ(rig.defaults.stringList("syncedRemoteDirectiveIDs").valueOr({}), QStringList{"p1"})
            << "taken in once: marked at adoption";
    }
}

// The 300 breaks start ten seconds apart, the last about 70 minutes ago, so all are over. Every
// second one was not done, which counts as finished too. They must go in together, with one signal
// for the pass, and in order of their start.
TEST(RemoteBreaks, ManyBreaksFinishedElsewhereChangeTheHistoryOncePerPass) {
    DayRig rig;
    working(rig);
    for (int i = 0; i < 300; ++i)
        rig.relay.directives << phoneBreak(QString("p%1").arg(i), rig.now().addSecs(-7200 + 10 * i), 300, i % 2 == 0);
    int changes = 0;
    QObject::connect(&rig.b(), &Brain::historyChanged, [&] { ++changes; });
    rig.app->syncNow();
    EXPECT_EQ(rig.b().history().size(), 300);
    EXPECT_EQ(changes, 1) << "every record its own change: each one re-reads the whole history";
    EXPECT_TRUE(noDuplicates(rig.b()));
    EXPECT_TRUE(std::is_sorted(rig.b().history().begin(), rig.b().history().end(),
                               [](const Done &a, const Done &b) { return a.at < b.at; }));
}

// The title is cut to 300 characters and the text to 4096. The first half tests the way in through
// a pass, the second the way in through the stored state; each must cut for itself.
TEST(RemoteBreaks, APhoneTitleIsCutAtTheDoorAndOneStoredBeforeIsCutOnRestart) {
    DayRig rig;
    working(rig);
    SharedBreak huge = phoneBreak("p1", rig.now().addSecs(-60), 600);
    huge.headline = QString(900000, QLatin1Char('h'));
    huge.subline = QString(900000, QLatin1Char('s'));
    rig.relay.directives = {huge};
    rig.app->syncNow();
    ASSERT_TRUE(rig.b().act());
    EXPECT_EQ(rig.b().act()->name.size(), 300);
    EXPECT_EQ(rig.b().act()->how.size(), 4096);

    // A break kept with such a title by a build that let it in comes back cut.
    Activity stored = *rig.b().act();
    stored.name = huge.headline;
    rig.b().setAct(stored);
    // Puts the long title into the stored state, which the restart reads back.
    rig.b().persist();
    rig.restart();
    ASSERT_EQ(rig.b().stage(), Stage::onBreak);
    ASSERT_TRUE(rig.b().act());
    EXPECT_EQ(rig.b().act()->name.size(), 300);
}

// The end here moves only when the phone's differs by more than 5 s in either direction and still
// lies ahead. Exactly 5 s changes nothing, and an end at or before now neither moves the break nor
// ends it.
TEST(RemoteBreaks, TheAdoptedBreakFollowsAMoveOfItsEndBeyondFiveSeconds) {
    struct Case {
        const char *name;
        qint64 moveMs;
        bool moves;
        bool toNow = false;  // the new end is this very moment
    };
    const Case cases[] = {
        {"4 s later", 4000, false},
        {"5 s later", 5000, false},
        {"6 s later", 6000, true},
        {"6 s earlier", -6000, true},
        {"to a time already past", -3600 * 1000, false},
        {"to this very moment", 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig;
        working(rig);
        rig.app->breakNow();
        // Gives the wheel time to land; goBreak then takes the activity it landed on.
        rig.run(6);
        rig.app->goBreak();
        ASSERT_EQ(rig.b().stage(), Stage::onBreak);
        const QDateTime end = rig.b().endAt();
        const QString event = rig.b().eventID().value();
        // This computer's own break, adopted and moved on the phone.
        SharedBreak own = phoneBreak("wf-own", rig.b().history().last().at, 0);
        own.activityID = rig.b().act()->id;
        own.source = "wrenfield-mac";
        own.endsAt = c.toNow ? rig.now() : end.addMSecs(c.moveMs);
        // The active id is what ties the relay's entry to the break on screen. The source is this
        // computer, so the entry would otherwise be passed over.
        rig.relay.activeID = own.id;
        rig.relay.directives = {own};
        rig.app->syncNow();
        EXPECT_EQ(rig.b().endAt(), c.moves ? own.endsAt : end);
        // The calendar event has to move together with the countdown, or stay where it was
        // together with it.
        EXPECT_EQ(rig.ding.events.value(event).end, c.moves ? own.endsAt : end) << "the calendar event";
        EXPECT_EQ(rig.b().stage(), Stage::onBreak);
    }
}

// The record is found by the break it belongs to, not by being the last open one: tea comes later
// in the list, is open as well, and must not be touched.
TEST(RemoteBreaks, ThePhoneFinishingTheAdoptedBreakFillsThatBreaksRecordAndEndsItHere) {
    struct Case {
        const char *name;
        bool done;
        bool checkInHere;  // the break was finished early here first
    };
    for (const Case &c : {Case{"done", true, false}, Case{"not done", false, false},
                          Case{"done, while the check-in shows here", true, true}}) {
        SCOPED_TRACE(c.name);
        DayRig rig;
        working(rig);
        SharedBreak d = phoneBreak("p1", rig.now().addSecs(-120), 1800);
        rig.relay.directives = {d};
        rig.app->syncNow();
        ASSERT_EQ(rig.b().stage(), Stage::onBreak);
        // An open record of another break, later in the list (left by a lockout's check-in, say).
        const Done tea = openRecord("tea", rig.now().addSecs(-60));
        QList<Done> history = rig.b().history();
        history << tea;
        rig.b().setHistory(history);

        rig.run(60);
        if (c.checkInHere) {
            rig.app->finishEarly();
            ASSERT_EQ(rig.b().stage(), Stage::breakDone);
        }
        d.completed = c.done;
        // Only three minutes have passed here since the start. The 12 minutes expected below can
        // therefore come only from the phone's times, not from this clock.
        d.endsAt = d.startedAt.addSecs(12 * 60);
        d.note = QString("windy");
        d.mess = 2;
        rig.relay.directives = {d};
        rig.app->syncNow();

        ASSERT_EQ(rig.b().history().size(), 2);
        Done want{"p1", "outdoors", d.startedAt, c.done, QString("windy"), {}, {}, 2};
        if (c.done) want.mins = 12.0;
        EXPECT_EQ(rig.b().history().at(0), want);
        EXPECT_EQ(rig.b().history().at(1), tea) << "the other open record is left alone";
        // The break ends without asking for a check-in, since the phone has already answered it. A
        // check-in already on screen is closed in the same way.
        EXPECT_EQ(rig.b().stage(), Stage::workReady);
        EXPECT_FALSE(rig.b().act());
        EXPECT_FALSE(rig.overlay.up);
        EXPECT_FALSE(rig.keepAwake.isHeld());
        EXPECT_FALSE(rig.relay.activeID);
        EXPECT_EQ(rig.relay.count("recordBreakFinished"), 0) << "nothing goes back to the relay";
    }
}

// The adopted break has to be closed before a new one is looked for in the same pass. The other
// way round, the running break would keep p2 from starting.
TEST(RemoteBreaks, OnePassEndsTheAdoptedBreakAndStartsTheNextOne) {
    DayRig rig;
    working(rig);
    SharedBreak first = phoneBreak("p1", rig.now().addSecs(-60), 1800);
    rig.relay.directives = {first};
    rig.app->syncNow();
    ASSERT_EQ(rig.relay.activeID, "p1");

    // The break had already run 60 s at adoption; with these 600 s that makes 660 s, the 11.0
    // minutes checked below.
    rig.run(600);
    first.completed = true;
    first.endsAt = rig.now();
    const SharedBreak second = phoneBreak("p2", rig.now(), 900);
    rig.relay.directives = {first, second};
    rig.app->syncNow();

    EXPECT_EQ(rig.b().stage(), Stage::onBreak);
    EXPECT_EQ(rig.relay.activeID, "p2");
    EXPECT_EQ(rig.b().endAt(), second.endsAt);
    ASSERT_EQ(rig.b().history().size(), 2);
    EXPECT_EQ(rig.b().history().at(0).completed, true);
    EXPECT_EQ(rig.b().history().at(0).mins, 11.0);
    EXPECT_EQ(rig.b().history().at(1), (Done{"p2", "outdoors", second.startedAt, {}, {}, {}, {}, {}}));
    EXPECT_TRUE(rig.overlay.up);

    rig.app->syncNow();  // the same list again changes nothing
    EXPECT_EQ(rig.b().history().size(), 2);
    EXPECT_EQ(rig.relay.activeID, "p2");
}

// The source alone decides. One break is open and one finished, both of which would be taken in if
// they came from the phone, and this computer's name keeps out both. They are not marked as
// processed either.
TEST(RemoteBreaks, ThisComputersOwnBreaksAreNeverStartedOrRecordedFromTheRelay) {
    DayRig rig;
    working(rig);
    SharedBreak open = phoneBreak("wf-1", rig.now().addSecs(-60), 600);
    SharedBreak done = phoneBreak("wf-2", rig.now().addSecs(-3600), 600, true);
    open.source = done.source = "wrenfield-mac";
    rig.relay.directives = {open, done};
    rig.app->syncNow();
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_TRUE(rig.b().history().isEmpty());
    EXPECT_FALSE(rig.relay.activeID);
    EXPECT_TRUE(rig.defaults.stringList("syncedRemoteDirectiveIDs").valueOr({}).isEmpty());
}

// Breaks begun in the same second keep the order they came in: the record kept
// here first, then the one finished elsewhere.
TEST(RemoteBreaks, ABreakFinishedElsewhereInTheSameSecondAsOneHereComesAfterIt) {
    DayRig rig;
    working(rig);
    const Done tea = openRecord("tea", rig.now().addSecs(-3600));
    rig.b().setHistory({tea});
    // Same start but another id, so this is a second break and not a duplicate of tea. With equal
    // times, sorting must not swap the two.
    rig.relay.directives = {phoneBreak("p1", tea.at, 600, true)};
    rig.app->syncNow();
    ASSERT_EQ(rig.b().history().size(), 2);
    EXPECT_EQ(rig.b().history().at(0), tea);
    EXPECT_EQ(rig.b().history().at(1).id, "p1");
}

}  // namespace
