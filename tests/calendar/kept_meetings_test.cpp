// What the UI thread asks of the bridge every second (the stage card's next
// meeting, the tick's meeting under way) or at each opening of the status
// menu (its calendars) is answered from what the bridge listed off that
// thread, with no call of the store; the lists follow the store's changes,
// are not taken for known before the first listing, and a quit while one is
// under way is safe.
#include "calendar/ding.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_defaults.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"

#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Runs the event loop until `ready` holds; false when it still doesn't after a
// minute (a hang turned into a failure).
bool until(const std::function<bool()> &ready) {
    const QDeadlineTimer safety(60000);
    while (!ready() && !safety.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(safety.remainingTime()));
    return ready();
}

// A store that passes each call on to another and notes its name.
class WatchedStore final : public CalStore {
public:
    explicit WatchedStore(CalStore &store) : s_(store) {}
    QStringList calls;
    // While set, a listing's end is held here (and said when they are released).
    bool holdListings = false;
    std::vector<std::function<void()>> heldListings;
    void releaseListings() {
        holdListings = false;
        for (auto &done : std::exchange(heldListings, {})) done();
    }
    std::function<void()> changed;  // what the store calls when it changed

    void requestAccess(CalEntity e, std::function<void(bool)> done) override {
        calls << "requestAccess";
        s_.requestAccess(e, std::move(done));
    }
    QList<CalSource> sources() override { return calls << "sources", s_.sources(); }
    std::optional<CalSource> defaultSource() override { return calls << "defaultSource", s_.defaultSource(); }
    QList<CalCollection> calendars(CalEntity e) override { return calls << "calendars", s_.calendars(e); }
    std::optional<CalCollection> calendar(const QString &id) override { return calls << "calendar", s_.calendar(id); }
    std::optional<CalCollection> defaultReminderList() override {
        return calls << "defaultReminderList", s_.defaultReminderList();
    }
    std::optional<CalCollection> createCalendar(CalEntity e, const QString &title, std::optional<QColor> color,
                                                const QString &sourceId, QString *error) override {
        return calls << "createCalendar", s_.createCalendar(e, title, color, sourceId, error);
    }
    QList<CalEvent> events(const QDateTime &from, const QDateTime &to, const QStringList &ids,
                           const EventFilter &keep) override {
        return calls << "events", s_.events(from, to, ids, keep);
    }
    void eventsOffThread(const QDateTime &from, const QDateTime &to, const QStringList &ids, Use use,
                         std::function<void()> done, const EventFilter &keep) override {
        calls << "eventsOffThread";
        s_.eventsOffThread(
            from, to, ids, std::move(use),
            [this, done = std::move(done)] {
                if (holdListings)
                    heldListings.push_back(done);
                else
                    done();
            },
            keep);
    }
    void whenChanged(std::function<void()> f) override {
        changed = f;
        s_.whenChanged(std::move(f));
    }
    void whenRead(const QDateTime &from, const QDateTime &to, const QStringList &ids, int waitMs,
                  Unread done) override {
        calls << "whenRead";
        s_.whenRead(from, to, ids, waitMs, std::move(done));
    }
    CalItemKind itemKind(const QString &id) override { return calls << "itemKind", s_.itemKind(id); }
    std::optional<CalEvent> event(const QString &id) override { return calls << "event", s_.event(id); }
    std::optional<CalReminder> reminder(const QString &id) override { return calls << "reminder", s_.reminder(id); }
    QList<CalReminder> reminders(const QString &id) override { return calls << "reminders", s_.reminders(id); }
    bool saveEvent(CalEvent &e, QString *error) override { return calls << "saveEvent", s_.saveEvent(e, error); }
    bool removeEvent(const QString &id, QString *error) override {
        return calls << "removeEvent", s_.removeEvent(id, error);
    }
    bool saveReminder(CalReminder &r, QString *error) override {
        return calls << "saveReminder", s_.saveReminder(r, error);
    }
    bool removeReminder(const QString &id, QString *error) override {
        return calls << "removeReminder", s_.removeReminder(id, error);
    }
    void reset() override {
        calls << "reset";
        s_.reset();
    }

private:
    CalStore &s_;
};

// The bridge over a vdir root with a "Work" calendar (a meeting calendar): a
// stand-up under way and a review in two hours, on a manual clock.
struct Kept {
    VdirFixture fx;
    QString work = fx.collection("work", "Work");
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    std::unique_ptr<VdirCalStore> vdir;
    std::unique_ptr<WatchedStore> store;
    std::unique_ptr<Ding> ding;

    Kept() {
        testApp();
        meeting("Standup", -300, 1500);
        meeting("Review", 7200, 9000);
        vdir = std::make_unique<VdirCalStore>(
            VdirConfig{{VdirRoot{fx.root(), false}}, {"me@example.org"}, {}, [this] { return clock.now(); }});
        store = std::make_unique<WatchedStore>(*vdir);
        ding = std::make_unique<Ding>(*store, prefs, clock, scheduler, notifier);
    }
    // A sync tool writes a meeting from `startIn` to `endIn` seconds from now.
    QString meeting(const QByteArray &title, qint64 startIn, qint64 endIn) const {
        return fx.item(work, title.toLower() + ".ics",
                       "BEGIN:VEVENT\nUID:" + title + "\nSUMMARY:" + title + "\nDTSTART:" +
                           icsTime(clock.now().addSecs(startIn)) + "\nDTEND:" + icsTime(clock.now().addSecs(endIn)) +
                           "\nEND:VEVENT\n");
    }
    // Grants access and waits until what the bridge lists then is listed.
    void connect() {
        ding->requestAccess({});
        ASSERT_TRUE(until([this] { return ding->calAsked() && !ding->listing(); }));
    }
    // Once no listing is under way, the time to the next one passes.
    void nextListing() {
        ASSERT_TRUE(until([this] { return !ding->listing(); }));
        scheduler.advance(Ding::kRelistSeconds);
    }
    static QString title(const std::optional<Meeting> &m) { return m ? m->title.value_or("?") : QString("none"); }
    QString next() { return title(ding->nextMeeting(clock.now().addSecs(12 * 3600))); }
    QString now() { return title(ding->meetingNow()); }
};

// Over a minute, the asks of each second make no call of the store, the
// listings every ten seconds run meanwhile, and the answers stay right.
TEST(KeptMeetings, TheUiThreadsAsksMakeNoCallOfTheStore) {
    Kept k;
    k.connect();
    const QDateTime endOfDay = k.clock.now().toLocalTime().date().addDays(1).startOfDay();
    int listings = 0;
    for (int second = 0; second <= 60; ++second) {
        k.store->calls.clear();
        const auto now = k.ding->meetingNow();                                    // the tick
        const auto next = k.ding->nextMeeting(endOfDay);                   // the stage card, the menu
        const QList<CalendarChoice> choices = k.ding->calendarChoices();  // the menu
        const QList<CalCollection> all = k.ding->allCalendars();
        const bool known = k.ding->meetingsKnown();
        EXPECT_EQ(k.store->calls, QStringList()) << second;
        EXPECT_EQ(Kept::title(now), "Standup") << second;
        EXPECT_EQ(Kept::title(next), "Review") << second;
        ASSERT_EQ(choices.size(), 1) << second;
        EXPECT_EQ(choices.first().title, "Work");
        EXPECT_TRUE(choices.first().meeting);
        EXPECT_EQ(all.size(), 1) << second;
        EXPECT_TRUE(known) << second;
        k.store->calls.clear();
        k.scheduler.advance(1);
        listings += int(k.store->calls.count("eventsOffThread"));
        ASSERT_TRUE(until([&] { return !k.ding->listing(); })) << second;
    }
    EXPECT_EQ(listings, 6) << "listed again every ten seconds, off the UI thread";
}

// Granted, the meetings are not known until they are first listed: a block
// end at that moment waits rather than break into a meeting not seen yet.
TEST(KeptMeetings, TheMeetingsAreNotKnownUntilFirstListed) {
    Kept k;
    EXPECT_TRUE(k.ding->meetingsKnown()) << "without access there are none to know";
    std::optional<bool> knownAtGrant;
    k.ding->requestAccess([&] { knownAtGrant = k.ding->meetingsKnown(); });
    ASSERT_TRUE(until([&] { return knownAtGrant.has_value(); }));
    EXPECT_FALSE(*knownAtGrant);
    EXPECT_EQ(k.now(), "none");
    ASSERT_TRUE(until([&] { return k.ding->meetingsKnown(); }));
    EXPECT_EQ(k.now(), "Standup");
}

// What the store says changed while a listing is under way is listed a
// second after it ends, not back to back (a sync tool that rewrites a large
// calendar says so the whole time); what the user chose meanwhile, at once.
TEST(KeptMeetings, AChangeSaidDuringAListingIsListedASecondAfterIt) {
    for (const bool byUser : {false, true}) {
        SCOPED_TRACE(byUser ? "the user chose the meeting calendars" : "the store changed");
        Kept k;
        k.connect();
        k.store->holdListings = true;
        k.scheduler.advance(Ding::kRelistSeconds);
        ASSERT_TRUE(k.ding->listing());
        ASSERT_TRUE(until([&] { return k.store->heldListings.size() == 1; }));
        byUser ? k.ding->setMeetingCalendar(k.work, true) : k.store->changed();
        k.store->calls.clear();
        k.store->releaseListings();
        EXPECT_EQ(k.store->calls.count("eventsOffThread"), byUser ? 1 : 0);
        ASSERT_TRUE(until([&] { return !k.ding->listing(); }));
        if (byUser) continue;
        k.scheduler.advance(Ding::kChangedRelistSeconds * 0.9);
        EXPECT_EQ(k.store->calls.count("eventsOffThread"), 0);
        k.scheduler.advance(Ding::kChangedRelistSeconds * 0.1);
        EXPECT_EQ(k.store->calls.count("eventsOffThread"), 1);
        ASSERT_TRUE(until([&] { return !k.ding->listing(); }));
        k.store->calls.clear();
        k.scheduler.advance(Ding::kRelistSeconds * 0.9);
        EXPECT_EQ(k.store->calls.count("eventsOffThread"), 0) << "the ten seconds start again";
    }
}

// What the program saves or removes is seen once the store says it changed,
// with no time passing; what a sync tool writes, at the next listing.
TEST(KeptMeetings, TheKeptListsFollowTheStoresChanges) {
    Kept k;
    k.connect();
    ASSERT_EQ(k.next(), "Review");

    CalEvent planning;
    planning.calendarId = k.work;
    planning.title = "Planning";
    planning.start = k.clock.now().addSecs(3600);
    planning.end = k.clock.now().addSecs(5400);
    ASSERT_TRUE(k.vdir->saveEvent(planning, nullptr));
    EXPECT_EQ(k.next(), "Review") << "answered from the kept list, not asked of the store";
    EXPECT_TRUE(until([&] { return k.next() == "Planning"; }));
    ASSERT_TRUE(k.vdir->removeEvent(planning.id, nullptr));
    EXPECT_TRUE(until([&] { return k.next() == "Review"; }));

    k.meeting("Incident", -60, 3000);  // under way, ending after the stand-up
    k.nextListing();
    EXPECT_TRUE(until([&] { return k.now() == "Incident"; }));
    QFile::remove(k.work + "/incident.ics");
    k.nextListing();
    EXPECT_TRUE(until([&] { return k.now() == "Standup"; }));

    // A meeting calendar turned off: its meetings are gone at once.
    k.ding->setMeetingCalendar(k.work, false);
    EXPECT_TRUE(until([&] { return k.now() == "none" && !k.ding->listing(); }));
    EXPECT_EQ(k.next(), "none");
}

// The program quits while the bridge lists: the bridge goes first, then the
// store. What the store finishes or says after the bridge has gone reaches
// nobody, and a bridge made again lists the store as it is.
TEST(KeptMeetings, AQuitDuringAListingIsSafe) {
    Kept k;
    k.ding->requestAccess({});
    ASSERT_TRUE(until([&] { return k.ding->calAsked(); }));
    ASSERT_TRUE(k.ding->listing());
    k.ding.reset();
    CalEvent planning;
    planning.calendarId = k.work;
    planning.title = "Planning";
    planning.start = k.clock.now().addSecs(600);
    planning.end = k.clock.now().addSecs(1200);
    ASSERT_TRUE(k.vdir->saveEvent(planning, nullptr));  // said changed, to nobody
    k.scheduler.advance(Ding::kRelistSeconds);          // no listing was planned
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    k.ding = std::make_unique<Ding>(*k.store, k.prefs, k.clock, k.scheduler, k.notifier);
    k.connect();
    EXPECT_EQ(k.next(), "Planning");

    k.scheduler.advance(Ding::kRelistSeconds);
    ASSERT_TRUE(k.ding->listing());
    k.ding.reset();
    k.store.reset();
    k.vdir.reset();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace
