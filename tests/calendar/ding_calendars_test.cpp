// The calendar list the status menu shows, through the bridge's interface:
// the user's calendars with their account folder's name and meeting tick, the
// stored choice, and the event-access request alone.

#include "calendar/ding.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_store.h"
#include "platform/stores/memory_defaults.h"
#include "vdir_fixture.h"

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
