// A day's events for the brief and the day screens: which calendars count, the order, the
// time texts, and the day window of whole 86,400-second steps.
#include "calendar/ding.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_store.h"
#include "platform/stores/memory_defaults.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>

namespace {
QDateTime local(int month, int day, int h, int m) {
    return QDateTime(QDate(2026, month, day), QTime(h, m), Qt::LocalTime);
}

struct Calendars {
    MemoryCalStore store;
    ManualClock clock{local(3, 2, 10, 0)};
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    Ding ding{store, prefs, clock, scheduler, notifier};
    CalCollection work, family;

    Calendars() {
        testApp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const CalSource src = store.addSource("Local");
        work = store.addCalendar("Work", CalEntity::Events, src.id);
        family = store.addCalendar("Family", CalEntity::Events, src.id);
        for (const char *ours : {"Wrenfield", "Wrenfield Work", "Wrenfield Home"}) {
            const CalCollection c = store.addCalendar(ours, CalEntity::Events, src.id);
            add(c, QString(ours) + " event", local(3, 2, 9, 0), local(3, 2, 9, 30));
        }
    }
    void grant() {
        ding.requestCalendar();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void add(const CalCollection &c, const QString &title, const QDateTime &from, const QDateTime &to,
             bool allDay = false) {
        CalEvent e;
        e.calendarId = c.id;
        e.title = title;
        e.start = from.toUTC();
        e.end = to.toUTC();
        e.allDay = allDay;
        ASSERT_TRUE(store.saveEvent(e, nullptr));
    }
    QStringList day(int offset) {
        std::optional<DayList> listed;
        ding.listDay(offset, [&](const DayList &list) { listed = list; });
        while (!listed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QStringList out;
        for (const DayEvent &e : listed->events) out << e.when + " | " + e.title + " | " + e.calendar + " | " + e.mine;
        return out;
    }
};

QString span(int h1, int m1, int h2, int m2) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    return en.toString(QTime(h1, m1), QLocale::ShortFormat) + QChar(0x2013) +
           en.toString(QTime(h2, m2), QLocale::ShortFormat);
}
}  // namespace

// A day's event in test failures, as the day's list shows it.
void PrintTo(const DayEvent &e, std::ostream *os) {
    *os << '"' << QStringList{e.when, e.title, e.calendar, e.mine}.join(" | ").toStdString() << '"';
}

TEST(EventsToday, ADaysEventsFromTheUsersCalendars) {
    Calendars c;
    c.add(c.work, "Late call", local(3, 1, 23, 30), local(3, 2, 0, 30));
    c.add(c.family, "Birthday", local(3, 2, 0, 0), local(3, 3, 0, 0), true);
    c.add(c.work, "", local(3, 2, 11, 0), local(3, 2, 11, 45));
    c.add(c.work, "Review", local(3, 2, 14, 0), local(3, 2, 15, 0));
    c.add(c.family, "School run", local(3, 2, 14, 0), local(3, 2, 14, 30));
    c.add(c.work, "Standup", local(3, 2, 9, 0), local(3, 2, 9, 15));
    c.add(c.work, "Tomorrow's", local(3, 3, 8, 0), local(3, 3, 8, 30));

    EXPECT_EQ(c.day(0), QStringList{}) << "no calendar access, no events";
    c.grant();

    const QString w = "Work | work/mine", f = "Family | family/other";
    const QStringList today = {
        span(23, 30, 0, 30) + " | Late call | " + w,  // from yesterday, with its own times
        "all day | Birthday | " + f,                  // sorts by its midnight start
        span(9, 0, 9, 15) + " | Standup | " + w,
        span(11, 0, 11, 45) + " |  | " + w,       // no title: empty
        span(14, 0, 15, 0) + " | Review | " + w,  // equal starts keep the store's order
        span(14, 0, 14, 30) + " | School run | " + f,
    };
    EXPECT_EQ(c.day(0), today);
    EXPECT_EQ(c.day(1), QStringList{span(8, 0, 8, 30) + " | Tomorrow's | " + w});
    EXPECT_EQ(c.day(-1), QStringList{span(23, 30, 0, 30) + " | Late call | " + w});
    EXPECT_EQ(span(23, 30, 0, 30), "11:30 PM\u201312:30 AM");  // hours and minutes, no seconds

    // Ticking the family calendar makes its events the user's own.
    c.prefs.setObject("meetingCals", QJsonObject{{c.family.id, true}});
    EXPECT_EQ(c.day(0)[1], "all day | Birthday | Family | work/mine");
}

TEST(EventsToday, DaysAreFixedStepsAcrossAClockChange) {
    // The clocks go forward in the night to 29 March: that day is 23 hours long, so the
    // window of the day after today+1 starts at 01:00 of 30 March.
    Calendars c;
    c.clock.set(local(3, 28, 12, 0));
    c.grant();
    c.add(c.work, "Just after midnight", local(3, 30, 0, 30), local(3, 30, 0, 45));
    EXPECT_EQ(c.day(1), QStringList{span(0, 30, 0, 45) + " | Just after midnight | Work | work/mine"});
    EXPECT_EQ(c.day(2), QStringList{});
    c.clock.set(local(3, 30, 8, 0));
    EXPECT_EQ(c.day(0), QStringList{span(0, 30, 0, 45) + " | Just after midnight | Work | work/mine"});
}

namespace {
// The real bridge over vdir folders: "Work" with a daily stand-up at 09:00, and
// "Busy", which the test fills.
struct Folders {
    VdirFixture fx;
    QString work = fx.collection("work", "Work");
    QString busy = fx.collection("busy", "Busy");
    ManualClock clock{local(3, 2, 8, 0)};
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    std::unique_ptr<VdirCalStore> store;
    std::unique_ptr<Ding> ding;

    Folders() {
        testApp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        fx.item(work, "standup.ics",
                "BEGIN:VEVENT\nUID:standup\nSUMMARY:Standup\nDTSTART:" + icsTime(local(2, 20, 9, 0)) +
                    "\nDURATION:PT15M\nRRULE:FREQ=DAILY\nEND:VEVENT\n");
    }
    void open() {
        store = std::make_unique<VdirCalStore>(
            VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [this] { return clock.now(); }});
        ding = std::make_unique<Ding>(*store, prefs, clock, scheduler, notifier);
        bool granted = false;
        ding->requestCalendar([&] { granted = true; });
        while (!granted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(readsDone(*store));
    }
};
}  // namespace

// More separate events in one calendar than a day's list holds (5,000) push
// no other calendar's meeting out: the list is shared between the calendars,
// and what one leaves of its share goes to the others. What is left out of a
// calendar is said, in events (each event's first occurrences are listed
// first) and further occurrences, once while it stays the same, and the list
// tells it.
TEST(EventsToday, OneCalendarsFloodPushesNoOtherCalendarsMeetingOut) {
    struct Case {
        const char *what;
        int flood;
        QByteArray rule;  // of each of the flood's events
        LeftOutEvents leftOut;
        const char *said;
    };
    constexpr int kBound = VdirCalStore::kMaxOccurrencesPerQuery;
    const Case cases[] = {
        {"one-off events", kBound + 1, "", {"", "Busy", 4999, 2}, "2 events past its share of a day's list (4999 listed)"},
        {"events repeating from today", kBound + 1, "RRULE:FREQ=DAILY;COUNT=2\n", {"", "Busy", 4999, 2},
         "2 events past its share of a day's list (4999 listed)"},
        {"events twice today", 2600, "RRULE:FREQ=HOURLY;COUNT=2\n", {"", "Busy", 2600, 0, 201},
         "201 more occurrences of its listed events past its share"},
    };
    for (const Case &c : cases) {
        Folders f;
        for (int i = 0; i < c.flood; ++i)
            f.fx.item(f.busy, QString("b%1.ics").arg(i, 5, 10, QChar('0')),
                      "BEGIN:VEVENT\nUID:b" + QByteArray::number(i) + "\nSUMMARY:Busy\nDTSTART:" +
                          icsTime(local(3, 2, 0, 0).addSecs(i)) + "\nDURATION:PT1M\n" + c.rule + "END:VEVENT\n");
        f.open();
        testing::internal::CaptureStderr();
        auto list = [&] {
            std::optional<DayList> listed;
            f.ding->listDay(0, [&](const DayList &l) { listed = l; });
            EXPECT_FALSE(listed) << c.what << ": listed off this thread, answered later";
            while (!listed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return *listed;
        };
        const DayList later = list();
        list();  // the same lack is not said again
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());

        const QList<DayEvent> &today = later.events;
        EXPECT_EQ(today.size(), kBound) << c.what;
        const auto standups = std::count_if(today.begin(), today.end(), [](const DayEvent &e) {
            return e.title == "Standup" && e.calendar == "Work";
        });
        EXPECT_EQ(standups, 1) << c.what;
        EXPECT_EQ(said, QString("wrenfield: the list of 2026-03-02 lacks of calendar \"Busy\": ") + c.said + "\n")
            << c.what;
        LeftOutEvents expected = c.leftOut;
        expected.id = f.busy;
        EXPECT_EQ(later.leftOut, QList<LeftOutEvents>({expected})) << c.what;
    }
}
