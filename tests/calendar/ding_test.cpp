/*
 * Tests Ding's access, calendar, meeting, event and reminder behaviour over two kinds of store:
 * one in memory, and one over a temporary folder of calendar files. Time is a manual clock shared
 * with the fake scheduler, so a test reaches a ding's moment by advancing the scheduler and reads
 * the result from the fake notifier. Access and reminder answers arrive through the Qt event loop,
 * so a test makes its call, lets the loop run, and then checks. Reopening a world over the same
 * folder and preferences plays a restart. The last test covers how the folder configuration is
 * built from the settings.
 */
#include "calendar/calendar_service.h"
#include "calendar/ding.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_store.h"
#include "platform/stores/vdir_store.h"
#include "platform/stores/memory_defaults.h"
#include "vdir_fixture.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Needs the trailing Z for the text to be read as UTC. Text that doesn't parse gives an invalid
// QDateTime, not an error.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// A Ding over a store in memory, on a manual clock.
struct MemoryWorld {
    // Declared first so that testApp() has run before the members below are constructed; the comma
    // expression drops its result and stores true.
    const bool app = (testApp(), true);
    MemoryCalStore store;
    ManualClock clock;
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    // Ding gets the other members by reference, so it comes last: members are destroyed in reverse
    // order, and it goes before what it uses.
    std::unique_ptr<Ding> ding = std::make_unique<Ding>(store, prefs, clock, scheduler, notifier);
};

// A Ding over a temporary vdir root, on a manual clock.
struct World {
    // First member, hence destroyed last: the folder outlives the store and the Ding working on
    // it.
    VdirFixture fx;
    ManualClock clock{utc("2026-03-02T10:00:00Z")};
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    std::unique_ptr<VdirCalStore> store;
    std::unique_ptr<Ding> ding;

    // With grant false the Ding exists but hasn't asked for access yet. Tests use this to fill or
    // remove the folder first and then call connect(), so that the first listing already sees the
    // final state.
    explicit World(bool synced = false, QStringList subscriptions = {}, bool grant = true) {
        testApp();
        open(synced, subscriptions);
        if (grant) connect();
    }
    // Called again in the middle of a test, this plays a restart: store and Ding are new, while
    // the folder, preferences, clock, scheduler and notifier carry over. Access is not asked for
    // here; a test that needs it calls connect() next.
    void open(bool synced = false, QStringList subscriptions = {}) {
        // The old Ding must go before its store is replaced, since it was built on a reference to
        // that store.
        ding.reset();
        // The store takes its time from the manual clock through the lambda, so store and Ding
        // agree on what "now" is. The lambda holds this, which ties the store to the World at its
        // present address.
        store = std::make_unique<VdirCalStore>(
            VdirConfig{{VdirRoot{fx.root(), synced}}, {"me@example.org"}, subscriptions, [this] { return clock.now(); }});
        ding = std::make_unique<Ding>(*store, prefs, clock, scheduler, notifier);
    }
    // Asks for access and waits for the answer and what the bridge lists then.
    void connect() {
        // An empty continuation will do, because the loop below watches calAsked(). That flag
        // turns true on a refusal as well, so the wait also ends when the folder is missing.
        ding->requestAccess({});
        while (!ding->calAsked()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Access alone isn't enough for the meeting tests: the answer can start a listing, and
        // meetings are read from what it brings.
        listed();
    }
    // Waits until no listing of the bridge is under way, nor asked for.
    void listed() {
        // A finished listing may have left queued events that start another one. The extra pass
        // delivers them, and the loop goes round again if listing() has become true.
        do {
            while (ding->listing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
        } while (ding->listing());
    }
    // Runs the event loop without blocking, unlike connect(), so it also returns when no answer
    // comes. Several passes are needed because handling one answer can queue the next, as when the
    // reminders answer leads to the events request.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Writes one event with its start and end in seconds from the clock's now; negative values lie
    // in the past. The title also gives the UID and the file name ("Also long" becomes
    // also-long.ics), so meetings in one folder need different titles. The extra lines must end
    // with a newline, since END:VEVENT follows them directly.
    QString meeting(const QString &folder, const QByteArray &extra, qint64 startIn, qint64 endIn,
                    const char *title = "Sync") const {
        const QString dir = fx.collection(folder);
        const QDateTime s = clock.now().addSecs(startIn), e = clock.now().addSecs(endIn);
        fx.item(dir, QString::fromLatin1(title).toLower().replace(' ', '-') + ".ics",
                "BEGIN:VEVENT\nUID:" + QByteArray(title) + "\nSUMMARY:" + QByteArray(title) +
                    "\nDTSTART:" + icsTime(s) + "\nDTEND:" + icsTime(e) + "\n" + extra + "END:VEVENT\n");
        return dir;
    }
};

// Both flags are copied inside the continuation, so the test sees what a caller would see at that
// moment and not what they became later. The two requests counted are one for reminders and one
// for events.
TEST(DingAccess, AsksRemindersThenEventsAndSetsFlagsBeforeTheContinuation) {
    MemoryWorld w;
    std::optional<std::pair<bool, bool>> seen;
    w.ding->requestAccess([&] { seen = std::make_pair(w.ding->calOK(), w.ding->calAsked()); });
    // Still false straight after the call: the answer comes through the event loop, never inside
    // the request.
    EXPECT_FALSE(w.ding->calAsked());
    World::settle();
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, std::make_pair(true, true));
    EXPECT_EQ(w.store.accessRequests, 2);

    // A later answer overwrites the earlier one.
    w.store.grantAccess = false;
    bool answered = false;
    w.ding->requestCalendar([&] { answered = true; });
    World::settle();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(w.ding->calOK());
    EXPECT_TRUE(w.ding->calAsked());
    // Without access no event is written, though the store would take one.
    w.store.addSource("Local");
    // The store now has an account, so a calendar could be made. That leaves the refused access as
    // the reason why the two calls give no id and the evening plan creates no calendar.
    const QDateTime t = w.clock.now();
    EXPECT_FALSE(w.ding->workEvent("💻 At the computer", t, t.addSecs(60)));
    EXPECT_FALSE(w.ding->breakEvent("🚶 Walk", "", t, t.addSecs(60)));
    w.ding->scheduleTonight({{t, Activity{}}});
    EXPECT_TRUE(w.store.calendars(CalEntity::Events).isEmpty());
}

// Answers that come after the Ding has gone reach nobody.
TEST(DingAccess, AnswersAfterTheDingHasGoneAreDropped) {
    MemoryWorld w;
    int calls = 0;
    w.ding->requestReminderAccess([&](bool) { ++calls; });
    w.ding->requestCalendar([&] { ++calls; });
    w.ding->schedule(w.clock.now().addSecs(600), "Tea", [&](std::optional<QString>, QString) { ++calls; });
    w.ding->whenDaysRead(2, 60000, [&](const QStringList &) { ++calls; });  // waits for the access answer
    // Four callbacks are outstanding here, and each holds a reference to the local counter.
    // Destroying the Ding has to cut them all off, both those waiting in the event loop and those
    // waiting on the scheduler.
    w.ding.reset();
    World::settle();
    w.scheduler.advance(60);
    // The first three calls each asked the store for access; whenDaysRead asked for nothing
    // itself.
    EXPECT_EQ(w.store.accessRequests, 3);
    EXPECT_EQ(calls, 0);
}

// The event would count as running, from 10 s ago to 10 min ahead, had the folder not been removed
// before connect(). An empty result therefore comes from the denial and not from a lack of events.
TEST(DingAccess, MissingFolderDeniesAndNothingIsRead) {
    World w(false, {}, false);
    w.meeting("work", "", -10, 600);
    QDir(w.fx.root()).removeRecursively();
    w.connect();
    EXPECT_TRUE(w.ding->calAsked());
    EXPECT_FALSE(w.ding->calOK());
    EXPECT_TRUE(w.ding->allCalendars().isEmpty());
    EXPECT_FALSE(w.ding->meetingNow());
    EXPECT_FALSE(w.ding->breakEvent("b", "n", w.clock.now(), w.clock.now().addSecs(60)));
}

// Calendars whose title starts with the program's own name are left out. The rest compare
// case-sensitively, so capitals come first: "B" precedes "a". A prefix sorts before the longer
// title, and the sort has to be stable for the two "Same" entries to stay in folder order.
TEST(DingCalendars, UserCalendarsLeaveOutOursAndSortByPlainTitle) {
    World w(false, {}, false);
    // Folder and title; the store lists the folders by name.
    const std::pair<const char *, const char *> calendars[] = {
        {"a", "b"},
        {"b", "a"},
        {"c", "B"},
        {"d", "Work trips"},  // a longer title before its prefix in the store
        {"e", "Work"},
        {"f", "Same"},
        {"g", "Same"},  // equal titles keep the store's order
        {"h", "Wrenfield Home"},
        {"i", "Wrenfield Extra"},
    };
    for (const auto &[folder, title] : calendars) w.fx.collection(folder, title);
    w.connect();
    QStringList titles;
    for (const CalCollection &c : w.ding->allCalendars()) titles << c.title + " @" + QFileInfo(c.id).fileName();
    EXPECT_EQ(titles, QStringList({"B @c", "Same @f", "Same @g", "Work @e", "Work trips @d", "a @b", "b @a"}));
}

// The three titles start at U+005A, U+FF21 and U+1F600, which is the expected order. QString's own
// comparison goes by UTF-16 units and would swap the last two.
TEST(DingCalendars, TitlesSortByCodePointBeyondTheBasicPlane) {
    World w(false, {}, false);
    // In UTF-16 the emoji's surrogates (D83D) come before U+FF21; by code point it comes after.
    w.fx.collection("emoji", QString::fromUtf8("\xF0\x9F\x98\x80 Fun"));
    w.fx.collection("wide", QString::fromUtf8("\xEF\xBC\xA1 Wide"));
    w.fx.collection("plain", "Z plain");
    w.connect();
    QStringList titles;
    for (const CalCollection &c : w.ding->allCalendars()) titles << c.title;
    EXPECT_EQ(titles, QStringList({"Z plain", QString::fromUtf8("\xEF\xBC\xA1 Wide"),
                                   QString::fromUtf8("\xF0\x9F\x98\x80 Fun")}));
}

// Checks which calendars count as work meetings by default, and that an explicit choice wins over
// the default in both directions.
TEST(DingCalendars, MeetingCalendarDefaultsAndChoices) {
    World w(false);
    const QString kids = w.fx.collection("kids", "Kids soccer");
    const QString gym = w.fx.collection("gym", "Gym classes");
    const QString homework = w.fx.collection("hw", "Homework");
    const QString work = w.fx.collection("work", "Work");
    const QString feed = w.fx.collection("feed", "Team feed");
    // The word matches "Gym classes" despite the case. It adds to the built-in words and doesn't
    // replace them, as "Kids soccer" stays excluded too.
    w.prefs.setStringList("familyCalendarWords", {"GYM"});
    // Subscriptions are part of the store's configuration, so naming the feed takes a new store
    // and with it a new Ding, which must ask for access again.
    w.open(false, {feed});
    w.connect();
    // Looks the calendar up afresh on every call and dereferences the result unchecked, so the id
    // must exist in the store.
    auto on = [&](const QString &id) { return w.ding->isMeetingCalendar(*w.store->calendar(id)); };
    EXPECT_FALSE(on(kids));
    EXPECT_FALSE(on(gym));
    EXPECT_FALSE(on(homework));
    EXPECT_FALSE(on(feed));  // a subscription, whatever its title
    EXPECT_TRUE(on(work));
    w.ding->setMeetingCalendar(kids, true);
    w.ding->setMeetingCalendar(work, false);
    EXPECT_TRUE(on(kids));
    EXPECT_FALSE(on(work));
    QStringList meeting;
    for (const CalCollection &c : w.ding->meetingCalendars()) meeting << c.title;
    EXPECT_EQ(meeting, QStringList({"Kids soccer"}));
    // A choice dictionary with one unreadable entry counts as empty: every calendar takes its default.
    w.prefs.setObject("meetingCals", QJsonObject{{kids, true}, {work, "yes"}});
    EXPECT_FALSE(on(kids));
    EXPECT_TRUE(on(work));
}

// A meeting counts as running from 60 s before its start until just before its end. It counts as
// next if it started less than 60 s ago or is still to start, and starts before the given limit.
// The windows overlap: one starting in 30 s is both. Free time, a decline, or a guest list without
// the user rules an event out; declining outweighs being the organizer.
TEST(DingMeetings, MeetingRules) {
    struct Case {
        const char *what;
        QByteArray extra;
        qint64 startIn, endIn;
        bool now, next;  // meetingNow(), nextMeeting(before now + 1 h)
    };
    const QByteArray me = "ATTENDEE;PARTSTAT=ACCEPTED:mailto:ME@example.org\n";
    const Case cases[] = {
        {"plain, started 59 s ago", "", -59, 1800, true, true},
        {"started exactly 60 s ago", "", -60, 1800, true, false},
        {"started 61 s ago", "", -61, 1800, true, false},
        {"starts in 30 s", "", 30, 1800, true, true},
        {"starts in exactly 60 s", "", 60, 1800, true, true},
        {"starts in 61 s", "", 61, 1800, false, true},
        {"starts in 90 s", "", 90, 1800, false, true},
        {"starts 1 s before the hour asked", "", 3599, 4000, false, true},
        {"starts exactly at the hour asked", "", 3600, 4000, false, false},
        {"ends exactly now", "", -1800, 0, false, false},
        {"tentative", "STATUS:TENTATIVE\n", 30, 600, true, true},
        {"free", "TRANSP:TRANSPARENT\n", 30, 600, false, false},
        {"declined by me, organized by me",
         "ORGANIZER:mailto:me@example.org\nATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org\n", 30, 600, false, false},
        {"others only, organizer someone else", "ORGANIZER:mailto:boss@example.org\nATTENDEE:mailto:a@example.org\n",
         30, 600, false, false},
        {"others only, no organizer", "ATTENDEE:mailto:a@example.org\n", 30, 600, false, false},
        {"I organize, others attend", "ORGANIZER:mailto:me@example.org\nATTENDEE:mailto:a@example.org\n", 30, 600, true,
         true},
        {"I attend", me + "ATTENDEE:mailto:a@example.org\n", 30, 600, true, true},
    };
    for (const Case &c : cases) {
        // A fresh folder for each row keeps earlier rows' events from answering for this one.
        // Access is held back until the event file is written.
        World w(false, {}, false);
        w.meeting("work", c.extra, c.startIn, c.endIn);
        w.connect();
        EXPECT_EQ(bool(w.ding->meetingNow()), c.now) << c.what;
        EXPECT_EQ(bool(w.ding->nextMeeting(w.clock.now().addSecs(3600))), c.next) << c.what;
    }
    // All-day events never count.
    World w(false, {}, false);
    // The local date is used because an all-day event belongs to a local day. Without a DTEND it
    // lasts that one day, so it does cover the present moment and is turned away for being
    // all-day.
    const QByteArray today = w.clock.now().toLocalTime().date().toString("yyyyMMdd").toLatin1();
    w.fx.item(w.fx.collection("work"), "allday.ics",
              "BEGIN:VEVENT\nUID:ad\nSUMMARY:Conference\nDTSTART;VALUE=DATE:" + today + "\nEND:VEVENT\n");
    w.connect();
    EXPECT_FALSE(w.ding->meetingNow());
}

// Of several running meetings the one ending last wins, and of several coming ones the one
// starting first. On a tie the first in the store's answer is kept, so replacing must need a
// strictly later end or earlier start.
TEST(DingMeetings, LatestEndingRunningMeetingAndEarliestNextOne) {
    World w(false, {}, false);
    w.meeting("work", "", -600, 900, "Short");
    w.meeting("work", "", -300, 1800, "Long");
    w.meeting("work", "", -100, 1800, "Also long");  // the same end, later in the store's answer
    w.meeting("work", "", 1200, 2400, "Later");
    w.meeting("work", "", 1200, 3000, "Planning");   // the same start, later in the store's answer
    w.meeting("family", "", 60, 600, "School run");  // not a meeting calendar by default
    w.connect();
    const auto now = w.ding->meetingNow();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->title, "Long");
    EXPECT_EQ(now->end, w.clock.now().addSecs(1800));
    // "School run" starts in 60 s, well ahead of "Later" at 1200 s, so it would be the answer if
    // the family calendar counted. The three running meetings began more than a minute ago and no
    // longer qualify as next.
    const auto next = w.ding->nextMeeting(w.clock.now().addSecs(7200));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, "Later");
}

// Busy free series (fifteen of them, every minute) fill any window with more
// occurrences than one query hands out; the meetings among them still count.
TEST(DingMeetings, RepeatingFreeEventsDontCrowdOutMeetings) {
    World w(false, {}, false);
    const QString work = w.fx.collection("work", "Work");
    // Fifteen one-minute occurrences each minute make 15 × 360 = 5400 in the six hours asked
    // about, on top of three days of past ones.
    for (int i = 0; i < 15; ++i)
        w.fx.item(work, QString("free-%1.ics").arg(i),
                  "BEGIN:VEVENT\nUID:free" + QByteArray::number(i) +
                      "\nSUMMARY:Focus\nDTSTART:" + icsTime(w.clock.now().addDays(-3)) +
                      "\nDURATION:PT1M\nRRULE:FREQ=MINUTELY\n"
                      "TRANSP:TRANSPARENT\nEND:VEVENT\n");
    w.meeting("work", "", -300, 1800, "Review");
    w.meeting("work", "", 21000, 22800, "Planning");  // near the end of the six hours ahead
    w.connect();
    // "Planning" starts 21000 s ahead, within the 21600 s window but behind nearly all of the free
    // occurrences. Stopping after a first, capped batch would miss it.
    const auto next = w.ding->nextMeeting(w.clock.now().addSecs(6 * 3600));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title, "Planning");
    const auto now = w.ding->meetingNow();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->title, "Review");
}

// Work events and breaks go to separate calendars, each made when first needed. Work time is
// written as free so that it doesn't block the user's calendar, while a break is written as busy.
TEST(DingEvents, TheAppsCalendarsAreCreatedOnceInTheSyncedAccountAndFoundAgain) {
    World w(true);
    const QDateTime t = w.clock.now();
    const auto first = w.ding->workEvent("💻 At the computer", t, t.addSecs(25 * 60));
    ASSERT_TRUE(first);
    const auto second = w.ding->workEvent("💻 At the computer", t.addSecs(3600), t.addSecs(5000));
    ASSERT_TRUE(second);
    const auto walk = w.ding->breakEvent("🚶 Walk", "Around the block", t, t.addSecs(600));
    ASSERT_TRUE(walk);
    // Each event as it was given.
    const auto kept = w.store->event(*walk);
    EXPECT_EQ(kept->title, "🚶 Walk");
    EXPECT_EQ(kept->notes, "Around the block");
    EXPECT_EQ(kept->start, t);
    EXPECT_EQ(kept->end, t.addSecs(600));
    EXPECT_EQ(w.store->event(*second)->title, "💻 At the computer");
    EXPECT_EQ(w.store->event(*second)->end, t.addSecs(5000));
    QStringList titles;
    for (const CalCollection &c : w.store->calendars(CalEntity::Events)) titles << c.title;
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Wrenfield", "Wrenfield Work"}));
    const auto work = w.store->calendar(w.store->event(*first)->calendarId);
    EXPECT_EQ(work->title, "Wrenfield Work");
    EXPECT_EQ(work->type, CalType::Synced);
    EXPECT_EQ(w.store->event(*first)->availability, Availability::Free);

    // After a restart the same calendars are found by title, none is added.
    w.open(true);
    w.connect();
    const auto third = w.ding->breakEvent("☕ Tea", "", t, t.addSecs(300));
    ASSERT_TRUE(third);
    EXPECT_EQ(w.store->calendars(CalEntity::Events).size(), 2);
    EXPECT_EQ(w.store->event(*third)->availability, Availability::Busy);
    // A calendar's id is its folder path. Cutting the last part off the work calendar's id leaves
    // the root, so this checks that the break calendar sits beside it in a folder named wrenfield.
    EXPECT_EQ(w.store->event(*third)->calendarId,
              w.store->event(*second)->calendarId.section('/', 0, -2) + "/wrenfield");
}

// An event never gets shorter than one minute through updateEvent or endEvent, and endEvent leaves
// an event alone once its end has been reached.
TEST(DingEvents, UpdateEndAndMoveKeepTheirRules) {
    World w;
    const QDateTime t = w.clock.now();
    const QString id = *w.ding->breakEvent("🚶 Walk", "", t, t.addSecs(1500));
    auto end = [&] { return w.store->event(id)->end; };

    // An end 10 s after the start is raised to start + 60 s.
    w.ding->updateEvent(id, QString("💻 Done"), QString("25 planned, 30 actual"), t.addSecs(10));
    EXPECT_EQ(end(), t.addSecs(60));
    EXPECT_EQ(w.store->event(id)->title, "💻 Done");
    // An absent title or absent notes means "keep what is there", so the text from the previous
    // update must survive.
    w.ding->updateEvent(id, std::nullopt, std::nullopt, t.addSecs(3600));
    EXPECT_EQ(end(), t.addSecs(3600));
    EXPECT_EQ(w.store->event(id)->notes, "25 planned, 30 actual");

    // The clock is now at t + 20 s, so ending the event at once would leave it 20 s long; the
    // minimum makes that 60 s.
    w.clock.advance(20);
    w.ding->endEvent(id);
    EXPECT_EQ(end(), t.addSecs(60));
    w.ding->moveEventEnd(id, t.addSecs(1500));
    // 20 + 280 puts the clock at t + 300 s, past the minimum, so the event ends exactly now.
    w.clock.advance(280);
    w.ding->endEvent(id);
    EXPECT_EQ(end(), t.addSecs(300));
    w.clock.advance(600);
    w.ding->endEvent(id);  // already over: untouched
    EXPECT_EQ(end(), t.addSecs(300));
    // Ending exactly now is over already, even under a minute long.
    const QString tea = *w.ding->breakEvent("☕ Tea", "", w.clock.now().addSecs(-30), w.clock.now());
    w.ding->endEvent(tea);
    EXPECT_EQ(w.store->event(tea)->end, w.clock.now());

    // A move before the start (a remote directive gone wrong) is refused; the event stays.
    w.ding->moveEventEnd(id, t.addSecs(-600));
    EXPECT_EQ(end(), t.addSecs(300));
    // No id and an id without a file are both accepted quietly: callers may hold no event, or one
    // deleted elsewhere.
    w.ding->endEvent(std::nullopt);
    w.ding->updateEvent(w.fx.root() + "/wrenfield/missing.ics", QString("x"), std::nullopt, t);
}

// Each planned activity becomes a 25-minute event with an alarm at its start, titled with emoji
// and name. The ids are kept in the preferences, which is how the plan can be found and removed
// later.
TEST(DingEvents, EveningPlanReplacesTheEarlierOne) {
    World w;
    Activity walk;
    walk.emoji = "🚶";
    walk.name = "Walk";
    walk.how = "Outside";
    const QDateTime seven = utc("2026-03-02T18:00:00Z"), half = utc("2026-03-02T19:30:00Z");
    w.ding->scheduleTonight({{seven, walk}, {half, walk}});
    const QStringList ids = w.prefs.stringList("tonightIDs").value;
    ASSERT_EQ(ids.size(), 2);
    const auto a = w.store->event(ids[0]), b = w.store->event(ids[1]);
    EXPECT_EQ(a->start, seven);
    EXPECT_EQ(a->end, seven.addSecs(1500));
    EXPECT_EQ(b->start, half);
    EXPECT_EQ(a->title, "🚶 Walk");
    EXPECT_EQ(a->notes, "Outside");
    EXPECT_EQ(a->alarmOffset, 0);
    w.ding->clearTonight();
    // Clearing leaves the key in place with an empty list, so "found" and "empty" are checked
    // separately.
    EXPECT_TRUE(w.prefs.stringList("tonightIDs").found());
    EXPECT_TRUE(w.prefs.stringList("tonightIDs").value.isEmpty());
    EXPECT_FALSE(w.store->event(ids[0]));
    EXPECT_FALSE(w.store->event(ids[1]));
}

// Holds what a schedule() callback delivered. The counter tells "not answered yet" from "answered
// without an id", and shows up a callback that runs twice.
struct Answer {
    std::optional<QString> id;
    QString line;
    int calls = 0;
};

// The callback keeps a reference to the Answer, which must therefore live until the event loop has
// delivered the reply.
Ding::Scheduled into(Answer &a) {
    return [&a](std::optional<QString> id, QString line) {
        a.id = std::move(id);
        a.line = std::move(line);
        ++a.calls;
    };
}

// Covers the stored reminder and the desktop ding together. Both requests are made before either
// is answered, so the shared list must be made once and then found by the second.
TEST(DingReminders, ScheduleWritesAReminderAndDingsTheDesktopAtItsTime) {
    World w;
    const QDateTime at = w.clock.now().addSecs(25 * 60 + 30);
    Answer first, second;
    w.ding->schedule(at, "☕ Back to the computer", into(first));
    w.ding->schedule(w.clock.now().addSecs(2), "🚶 Walk · until 11:25", into(second));
    EXPECT_EQ(first.calls, 0);  // answered later, never inside the call
    World::settle();
    ASSERT_EQ(first.calls, 1);
    ASSERT_TRUE(first.id);
    EXPECT_TRUE(first.line.startsWith("⚠️ Reminder saved to a calendar folder that isn't synced"))
        << first.line.toStdString();
    const auto r = w.store->reminder(*first.id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->alarmAt, at);
    // The due time keeps its seconds and isn't rounded to the minute.
    EXPECT_EQ(r->due->time().second(), 30);
    EXPECT_EQ(w.store->calendars(CalEntity::Reminders).size(), 1);  // one list for both
    EXPECT_EQ(w.store->calendar(r->calendarId)->title, "Wrenfield");

    // Each at its time: not a second before it.
    w.scheduler.advance(1);
    EXPECT_TRUE(w.notifier.shown.isEmpty());
    w.scheduler.advance(1);
    ASSERT_EQ(w.notifier.shown.size(), 1);
    EXPECT_EQ(w.notifier.shown[0].first, "🚶 Walk · until 11:25");
    // This ding has already been shown, so cancelling it must neither take back the notification
    // nor disturb the other ding.
    w.ding->cancel(second.id);
    // 2 s have passed, and 1527 more make 1529, one short of the first ding's 25 × 60 + 30 = 1530.
    w.scheduler.advance(25 * 60 + 27);
    EXPECT_EQ(w.notifier.shown.size(), 1);
    w.scheduler.advance(1);
    ASSERT_EQ(w.notifier.shown.size(), 2);
    EXPECT_EQ(w.notifier.shown[1].first, "☕ Back to the computer");
}

TEST(DingReminders, SyncedListSaysThePhoneDingsAtTheLocalTime) {
    World w(true);
    // The default locale is shared by the whole process. It is saved here and put back before the
    // checks, but has to stay changed through settle(), because the line with the time is worded
    // when the answer arrives.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Answer a;
    w.ding->schedule(w.clock.now().addSecs(60), "🧪 Wrenfield test ding", into(a));
    World::settle();
    QLocale::setDefault(before);
    EXPECT_TRUE(a.id);
    EXPECT_EQ(a.line, "⌚ Your phone dings at 11:01.");  // 10:01 UTC on the clock in Berlin
}

// Three ways to fail: no access, a list that refuses the write, and no list at all. Each must
// still answer, without an id and with a line saying why.
TEST(DingReminders, FailuresGiveNoIdentifierAndAWarning) {
    {
        World w(false, {}, false);
        QDir(w.fx.root()).removeRecursively();
        Answer a;
        w.ding->schedule(w.clock.now().addSecs(60), "x", into(a));
        World::settle();
        EXPECT_EQ(a.calls, 1);
        EXPECT_FALSE(a.id);
        EXPECT_TRUE(a.line.startsWith("⚠️ The calendar folder can't be read"));
    }
    {
        World w;
        // A task list with the program's own title, so Ding picks it as its list. Naming it as a
        // subscription in open() below makes saving into it fail.
        const QString ro = w.fx.collection("tasks", "Wrenfield");
        VdirFixture::write(ro + "/.components", "VTODO");
        w.open(false, {ro});
        Answer a;
        // No connect() after the reopening: schedule() asks for access itself.
        w.ding->schedule(w.clock.now().addSecs(60), "x", into(a));
        World::settle();
        EXPECT_FALSE(a.id);
        EXPECT_TRUE(a.line.startsWith("⚠️ Couldn't save reminder: ")) << a.line.toStdString();
        // A reminder that wasn't saved must not leave a desktop ding armed.
        EXPECT_EQ(w.scheduler.pending(), 0);
    }
    {
        // No list of ours, none can be made, and the store has no default one.
        MemoryWorld w;
        Answer a;
        w.ding->schedule(w.clock.now().addSecs(60), "x", into(a));
        World::settle();
        EXPECT_EQ(a.calls, 1);
        EXPECT_FALSE(a.id);
        EXPECT_TRUE(a.line.startsWith("⚠️ No Reminders list available")) << a.line.toStdString();
    }
}

TEST(DingReminders, WhenNoListCanBeMadeTheDefaultReminderListIsUsed) {
    MemoryWorld w;
    const CalSource account = w.store.addSource("Local");
    w.store.refuseNewCalendars = true;
    EXPECT_FALSE(w.ding->list());  // nothing to fall back on

    w.store.addCalendar("Work", CalEntity::Events, account.id);
    // Added before "Tasks" so that taking the first reminder list would choose wrongly; a
    // subscription is no place to write, and the events calendar above can't hold reminders.
    w.store.addCalendar("Shared chores", CalEntity::Reminders, account.id, CalType::Subscription, true);
    const CalCollection tasks = w.store.addCalendar("Tasks", CalEntity::Reminders, account.id);
    ASSERT_TRUE(w.ding->list());
    EXPECT_EQ(w.ding->list()->id, tasks.id);
    Answer a;
    w.ding->schedule(w.clock.now().addSecs(60), "☕ Back to the computer", into(a));
    World::settle();
    ASSERT_TRUE(a.id) << a.line.toStdString();
    EXPECT_EQ(w.store.reminder(*a.id)->calendarId, tasks.id);

    // Once the program's own list can be made, it is.
    w.store.refuseNewCalendars = false;
    // The fallback isn't remembered: list() tries again to make the program's own list, so one
    // refusal doesn't tie it to the user's list for good.
    ASSERT_TRUE(w.ding->list());
    EXPECT_EQ(w.ding->list()->title, "Wrenfield");
}

// An event id handed to cancel() must do nothing, as events and reminders live in the same store
// and are both named by plain strings.
TEST(DingReminders, CancelRemovesTheReminderAndTheDesktopDingButNotEvents) {
    World w;
    Answer a;
    w.ding->schedule(w.clock.now().addSecs(600), "ding", into(a));
    World::settle();
    ASSERT_TRUE(a.id);
    const QString event = *w.ding->breakEvent("b", "", w.clock.now(), w.clock.now().addSecs(600));
    w.ding->cancel(event);  // an event: untouched
    EXPECT_TRUE(w.store->event(event));
    w.ding->cancel(a.id);
    EXPECT_FALSE(w.store->reminder(*a.id));
    EXPECT_FALSE(QFile::exists(*a.id));
    w.scheduler.advance(700);
    EXPECT_TRUE(w.notifier.shown.isEmpty());
    w.ding->cancel(a.id);  // already gone: nothing
}

// Cancelling without an id withdraws the requests still waiting for an answer. The callback runs
// once all the same, with no id, so the caller isn't left waiting.
TEST(DingReminders, ALateAnswerAfterTheBreakEndedLeavesNoDing) {
    World w;
    Answer a;
    w.ding->schedule(w.clock.now().addSecs(600), "ding", into(a));
    // The break ends before the answer arrives: the day model cancels with no id yet.
    w.ding->cancel(std::nullopt);
    World::settle();
    EXPECT_EQ(a.calls, 1);
    EXPECT_FALSE(a.id);
    // Whether the list was already made doesn't matter; if it was, its folder must hold no
    // reminder file.
    EXPECT_TRUE(w.store->calendars(CalEntity::Reminders).isEmpty() ||
                QDir(w.store->calendars(CalEntity::Reminders)[0].id).entryList({"*.ics"}).isEmpty());
    w.scheduler.advance(700);
    EXPECT_TRUE(w.notifier.shown.isEmpty());
    // A ding asked for after that lands as usual.
    Answer b;
    // The withdrawal covers what was pending at the time of the cancel and doesn't block later
    // requests.
    w.ding->schedule(w.clock.now().addSecs(600), "ding", into(b));
    World::settle();
    EXPECT_TRUE(b.id);
}

// After a restart the desktop dings are rebuilt from the stored reminders: those in the program's
// own list, not completed, with their time still ahead. Of the four here that leaves one.
TEST(DingReminders, DingsStillAheadAreArmedAgainAfterARestart) {
    World w;
    Answer a, past, ticked;
    w.ding->schedule(w.clock.now().addSecs(600), "☕ Back", into(a));
    w.ding->schedule(w.clock.now().addSecs(-60), "old", into(past));
    w.ding->schedule(w.clock.now().addSecs(300), "ticked off", into(ticked));
    World::settle();
    ASSERT_TRUE(a.id);
    // One still ahead was ticked off in the reminder list (on the phone, say): it never dings.
    ASSERT_TRUE(ticked.id);
    std::optional<CalReminder> done = w.store->reminder(*ticked.id);
    ASSERT_TRUE(done);
    done->completed = true;
    ASSERT_TRUE(w.store->saveReminder(*done, nullptr));
    // One in a list of the user's own never dings here.
    const auto errands = w.store->createCalendar(CalEntity::Reminders, "Errands", std::nullopt,
                                                 w.store->calendar(done->calendarId)->sourceId, nullptr);
    ASSERT_TRUE(errands);
    CalReminder theirs;
    theirs.calendarId = errands->id;
    theirs.title = "Milk";
    theirs.due = theirs.alarmAt = w.clock.now().addSecs(400);
    ASSERT_TRUE(w.store->saveReminder(theirs, nullptr));
    w.open();  // a restart: the pending desktop ding was lost with the process
    // Nothing is armed until access is granted, since the reminders can't be read before that.
    EXPECT_EQ(w.ding->pendingDesktopDings(), 0);
    w.clock.advance(100);  // the program was away for a while
    w.connect();
    EXPECT_EQ(w.ding->pendingDesktopDings(), 1);
    // At its time still: not a second before it.
    w.scheduler.advance(499);
    EXPECT_TRUE(w.notifier.shown.isEmpty());
    w.scheduler.advance(1);
    QStringList titles;
    for (const auto &n : w.notifier.shown) titles << n.first;
    // The scheduler outlives the old Ding, so a single entry also shows that the timer set before
    // the restart didn't fire as well.
    EXPECT_EQ(titles, QStringList{"☕ Back"});
}
TEST(CalendarSettings, FoldersComeFromTheSettingsWithALocalDefault) {
    QTemporaryDir app;
    MemoryDefaults prefs;
    const VdirConfig plain = calendarConfig(prefs, app.path());
    ASSERT_EQ(plain.roots.size(), 1);
    EXPECT_EQ(plain.roots[0].path, app.path() + "/calendars");
    EXPECT_FALSE(plain.roots[0].synced);
    EXPECT_TRUE(QFileInfo(plain.roots[0].path).isDir());  // the default folder is made

    // Here "~" stands for the home folder, and the trailing slash is dropped. The synced setting
    // names the same folder without the slash, so both must be normalized before they are
    // compared.
    prefs.setStringList("calendarFolders", {"~/.calendars/", app.path() + "/other"});
    prefs.setStringList("calendarSyncedFolders", {"~/.calendars"});
    prefs.setStringList("calendarEmails", {"me@example.org"});
    prefs.setStringList("calendarSubscriptions", {"~/.calendars/holidays"});
    const VdirConfig set = calendarConfig(prefs, app.path());
    ASSERT_EQ(set.roots.size(), 2);
    EXPECT_EQ(set.roots[0].path, QDir::homePath() + "/.calendars");
    EXPECT_TRUE(set.roots[0].synced);
    EXPECT_FALSE(set.roots[1].synced);
    EXPECT_FALSE(QFileInfo::exists(app.path() + "/other"));  // a folder the user named is never made
    EXPECT_EQ(set.ownAddresses, QStringList({"me@example.org"}));
    EXPECT_EQ(set.subscriptions, QStringList({QDir::homePath() + "/.calendars/holidays"}));
}
}  // namespace
