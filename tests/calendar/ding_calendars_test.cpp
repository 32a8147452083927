// The calendar list the status menu shows, through the bridge's interface:
// the user's calendars with their account folder's name and meeting tick, the
// stored choice, and the event-access request alone.

#include "calendar/calendar_names.h"
#include "calendar/ding.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_store.h"
#include "platform/stores/memory_defaults.h"
#include "vdir_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Bridge {
    MemoryCalStore store;
    ManualClock clock;
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    Ding ding{store, prefs, clock, scheduler, notifier};
    CalendarBridge &bridge = ding;

    Bridge() { testApp(); }
    // Asks for event access and waits for the answer; whether `answered` ran.
    bool ask() {
        bool answered = false;
        bridge.requestEventAccess([&] { answered = true; });
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return answered;
    }
};

QStringList lines(const QList<CalendarChoice> &choices) {
    QStringList out;
    for (const CalendarChoice &c : choices) out << c.title + " / " + c.folder + (c.meeting ? " [x]" : "");
    return out;
}

TEST(DingCalendarChoices, ListsTheUsersCalendarsWithTheirFolderAndTick) {
    Bridge b;
    const CalSource phone = b.store.addSource("phone", true);
    const CalSource local = b.store.addSource("calendars");
    const QString work = b.store.addCalendar("Work", CalEntity::Events, phone.id).id;
    b.store.addCalendar("Kids", CalEntity::Events, local.id);
    b.store.addCalendar("Wrenfield", CalEntity::Events, phone.id);
    b.store.addCalendar("Errands", CalEntity::Reminders, local.id);
    b.store.addCalendar("Orphan", CalEntity::Events, "/nowhere");

    EXPECT_TRUE(b.bridge.calendarChoices().isEmpty());  // no access yet
    EXPECT_TRUE(b.ask());
    EXPECT_TRUE(b.ding.calOK() && b.ding.calAsked());
    EXPECT_EQ(b.store.accessRequests, 1);  // events only
    EXPECT_EQ(lines(b.bridge.calendarChoices()),
              QStringList({"Kids / calendars", "Orphan /  [x]", "Work / phone [x]"}));

    b.bridge.setMeetingCalendar(work, false);
    EXPECT_EQ(lines(b.bridge.calendarChoices()), QStringList({"Kids / calendars", "Orphan /  [x]", "Work / phone"}));
    EXPECT_EQ(b.bridge.calendarChoices().last().id, work);

    // A refusal: asked, not granted, the list is empty, the answer still comes.
    b.store.grantAccess = false;
    EXPECT_TRUE(b.ask());
    EXPECT_TRUE(b.ding.calAsked());
    EXPECT_FALSE(b.bridge.calendarGranted());
    EXPECT_TRUE(b.bridge.calendarChoices().isEmpty());
}

}  // namespace

// Reading the coming days answers once: at once when there is no calendar to read.
TEST(DingDaysRead, AnswersOnceWithOrWithoutCalendarsToRead) {
    Bridge b;
    int answers = 0;
    const auto count = [&](const QStringList &unread) {
        ++answers;
        EXPECT_TRUE(unread.isEmpty());
    };
    b.bridge.whenDaysRead(2, 500, count);
    EXPECT_EQ(answers, 1) << "no access yet";
    ASSERT_TRUE(b.ask());
    b.bridge.whenDaysRead(2, 500, count);
    EXPECT_EQ(answers, 2) << "no calendar";
    b.store.addCalendar("Work", CalEntity::Events, b.store.addSource("calendars").id);
    b.bridge.whenDaysRead(2, 500, count);
    EXPECT_EQ(answers, 3) << "one calendar";
}

// Asked before the access answer (the first seconds of a start), reading the
// coming days waits for it within the same bound: a grant reads with what is
// left of the bound, a refusal goes on at once with nothing to read, no
// answer by the bound names every calendar there is. With no question open
// (a sandbox asks none; access granted before another question) nothing waits.
TEST(DingDaysRead, AnAccessAnswerStillDueIsWaitedForWithinTheBound) {
    enum class Ask { atStart, never, againAfterAGrant };
    struct Case {
        const char *what;
        Ask ask;
        std::optional<double> answer;  // seconds in, when the access is answered
        bool grant;
        double heard;        // seconds in, when the reader is answered
        QStringList unread;  // what it is told was not read
        QList<int> reads;    // the bounds the store is asked to read within
    };
    const QStringList both{"Work", "Home"};
    const Case cases[] = {
        {"granted 40 s in", Ask::atStart, 40, true, 40, {}, {20000}},
        {"granted just before the bound", Ask::atStart, 59.999, true, 59.999, {}, {1}},
        {"refused 40 s in", Ask::atStart, 40, false, 40, {}, {}},
        {"granted at the bound", Ask::atStart, 60, true, 60, both, {}},
        {"no answer", Ask::atStart, std::nullopt, true, 60, both, {}},
        {"no question (a sandbox)", Ask::never, std::nullopt, true, 0, {}, {}},
        {"asked again after a grant", Ask::againAfterAGrant, std::nullopt, true, 0, {}, {60000}},
    };
    for (const Case &c : cases) {
        Bridge b;
        b.store.holdAccess = true;
        const QString account = b.store.addSource("calendars").id;
        b.store.addCalendar("Work", CalEntity::Events, account);
        b.store.addCalendar("Home", CalEntity::Events, account);
        const auto answer = [&](bool grant) {
            b.store.answerAccess(grant);
        };
        if (c.ask == Ask::atStart) b.ding.requestAccess({});
        if (c.ask == Ask::never) b.ding.markAccessAsked();
        if (c.ask == Ask::againAfterAGrant) {
            b.ding.requestCalendar();
            answer(true);
            b.ding.requestCalendar();
        }
        const QDateTime asked = b.clock.now();
        QList<double> heard;
        QStringList unread;
        b.bridge.whenDaysRead(2, 60000, [&](const QStringList &u) {
            heard << asked.msecsTo(b.clock.now()) / 1000.0;
            unread = u;
        });
        if (c.answer) {
            b.scheduler.advance(*c.answer);
            answer(c.grant);
        }
        b.scheduler.advance(120);
        EXPECT_EQ(heard, QList<double>{c.heard}) << c.what;
        EXPECT_EQ(unread, c.unread) << c.what;
        EXPECT_EQ(b.store.readWaits, c.reads) << c.what;
    }
}

// Calendars sharing a title are told apart wherever they are named: by their
// account's folder when those differ, else by as much of their own folder's
// path as it takes. A title no other calendar has stays as it is.
TEST(CalendarNames, CalendarsSharingATitleAreToldApart) {
    const QList<CalSource> accounts{
        {"/h/work/calendars", "calendars"}, {"/h/home/calendars", "calendars"}, {"/h/phone", "phone"}, {"/h/none", ""}};
    struct Case {
        const char *what;
        QList<CalCollection> calendars;  // id, title, account
        QStringList names;
    };
    const auto cal = [](const QString &id, const QString &title, const QString &account) {
        CalCollection c;
        c.id = id;
        c.title = title;
        c.sourceId = account;
        return c;
    };
    const Case cases[] = {
        {"titles of their own",
         {cal("/h/work/calendars/team", "Team", "/h/work/calendars"),
          cal("/h/home/calendars/team", "team", "/h/home/calendars")},
         {"Team", "team"}},
        {"by account",
         {cal("/h/work/calendars/team", "Team", "/h/work/calendars"), cal("/h/phone/team", "Team", "/h/phone")},
         {"Team (calendars)", "Team (phone)"}},
        {"one account: by folder",
         {cal("/h/work/calendars/team", "Team", "/h/work/calendars"),
          cal("/h/work/calendars/team-2", "Team", "/h/work/calendars")},
         {"Team (team)", "Team (team-2)"}},
        {"accounts of one name, folders of one name: by the path up to where they differ",
         {cal("/h/work/calendars/team", "Team", "/h/work/calendars"),
          cal("/h/home/calendars/team", "Team", "/h/home/calendars")},
         {"Team (work/calendars/team)", "Team (home/calendars/team)"}},
        {"an account without a name: by folder",
         {cal("/h/none/team", "Team", "/h/none"), cal("/h/phone/team-2", "Team", "/h/phone")},
         {"Team (team)", "Team (team-2)"}},
        {"three, two in one account: all by folder, the others unchanged",
         {cal("/h/work/calendars/a", "Team", "/h/work/calendars"), cal("/h/phone/x", "Kids", "/h/phone"),
          cal("/h/work/calendars/b", "Team", "/h/work/calendars"), cal("/h/phone/c", "Team", "/h/phone")},
         {"Team (a)", "Kids", "Team (b)", "Team (c)"}},
        // A name made up is never another calendar's title or name.
        {"a folder's name gives another calendar's title: more of the path",
         {cal("/h/work/calendars/teamA", "Team", "/h/work/calendars"),
          cal("/h/work/calendars/teamB", "Team", "/h/work/calendars"),
          cal("/h/phone/x", "Team (teamA)", "/h/phone")},
         {"Team (calendars/teamA)", "Team (calendars/teamB)", "Team (teamA)"}},
        {"an account's name gives another calendar's title: by the path",
         {cal("/h/work/calendars/team", "Team", "/h/work/calendars"), cal("/h/phone/team", "Team", "/h/phone"),
          cal("/h/phone/p", "Team (phone)", "/h/phone")},
         {"Team (calendars/team)", "Team (phone/team)", "Team (phone)"}},
        {"the title of calendars that share it is taken too",
         {cal("/h/phone/a", "Team", "/h/phone"), cal("/h/phone/b", "Team", "/h/phone"),
          cal("/h/work/calendars/x", "Team (a)", "/h/work/calendars"),
          cal("/h/work/calendars/y", "Team (a)", "/h/work/calendars")},
         {"Team (phone/a)", "Team (phone/b)", "Team (a) (x)", "Team (a) (y)"}},
        {"two titles' made-up names meet: the first title keeps its",
         {cal("/h/work/calendars/x", "Team (a)", "/h/work/calendars"),
          cal("/h/work/calendars/y", "Team (a)", "/h/work/calendars"),
          cal("/h/phone/a) (x", "Team", "/h/phone"), cal("/h/phone/b", "Team", "/h/phone")},
         {"Team (a) (calendars/x)", "Team (a) (calendars/y)", "Team (a) (x)", "Team (b)"}},
        {"even the whole path is taken: numbered",
         {cal("/h/phone/a", "Team", "/h/phone"), cal("/h/phone/b", "Team", "/h/phone"),
          cal("/h/work/calendars/1", "Team (a)", "/h/work/calendars"),
          cal("/h/work/calendars/2", "Team (phone/a)", "/h/work/calendars"),
          cal("/h/work/calendars/3", "Team (h/phone/a)", "/h/work/calendars"),
          cal("/h/work/calendars/4", "Team (h/phone/a) (2)", "/h/work/calendars")},
         {"Team (h/phone/a) (3)", "Team (h/phone/b)", "Team (a)", "Team (phone/a)", "Team (h/phone/a)",
          "Team (h/phone/a) (2)"}},
        {"a number given makes another's name",
         {cal("/h/phone/a", "Team", "/h/phone"), cal("/h/phone/a) (2", "Team", "/h/phone"),
          cal("/h/work/calendars/1", "Team (a)", "/h/work/calendars"),
          cal("/h/work/calendars/2", "Team (phone/a)", "/h/work/calendars"),
          cal("/h/work/calendars/3", "Team (h/phone/a)", "/h/work/calendars")},
         {"Team (h/phone/a) (2)", "Team (h/phone/a) (2) (2)", "Team (a)", "Team (phone/a)", "Team (h/phone/a)"}},
    };
    for (const Case &c : cases) {
        const QHash<QString, QString> names = calendarNames(c.calendars, accounts);
        QStringList got;
        for (const CalCollection &k : c.calendars) got << names.value(k.id);
        EXPECT_EQ(got, c.names) << c.what;
        // The same names whatever order the calendars come in.
        QList<CalCollection> reversed = c.calendars;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(calendarNames(reversed, accounts), names) << c.what;
    }
}

// The status menu, the day's events and what is said of calendars not read
// name two calendars of one title apart.
TEST(CalendarNames, TheMenuTheDaysEventsAndTheUnreadUseThem) {
    Bridge b;
    const CalSource account = b.store.addSource("calendars");
    const CalCollection first = b.store.addCalendar("Team", CalEntity::Events, account.id);
    const CalCollection second = b.store.addCalendar("Team", CalEntity::Events, account.id);
    const CalCollection work = b.store.addCalendar("Work", CalEntity::Events, account.id);
    const QString one = "Team (" + first.id + ")", two = "Team (" + second.id + ")";
    ASSERT_TRUE(b.ask());
    EXPECT_EQ(lines(b.bridge.calendarChoices()),
              QStringList({one + " / calendars [x]", two + " / calendars [x]", "Work / calendars [x]"}));

    for (const CalCollection &c : {first, second, work}) {
        CalEvent e;
        e.calendarId = c.id;
        e.title = "Standup";
        e.start = b.clock.now();
        e.end = e.start.addSecs(900);
        ASSERT_TRUE(b.store.saveEvent(e, nullptr));
    }
    QStringList calendars;
    bool listed = false;
    b.bridge.listDay(0, [&](const DayList &l) {
        for (const DayEvent &e : l.events) calendars << e.calendar;
        listed = true;
    });
    while (!listed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(calendars, QStringList({one, two, "Work"}));

    b.store.notRead = {second.id, work.id};
    QStringList unread;
    b.bridge.whenDaysRead(2, 500, [&](const QStringList &u) { unread = u; });
    EXPECT_EQ(unread, QStringList({two, "Work"}));
}
