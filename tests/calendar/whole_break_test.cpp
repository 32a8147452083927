// One whole break through the controller with the real calendar bridge over a
// temporary calendar folder, on the fake clock: a meeting starting soon
// shortens the break, the break event lands in the folder, the end ding is
// written and armed, and finishing the break takes both back.
#include "calendar/ding.h"
#include "day_rig.h"
#include "fake_notifier.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"

#include <gtest/gtest.h>

namespace {

// The whole-day rig with the real bridge over a temporary calendar folder in
// place of the fake one; the morning is done.
struct CalendarDay {
    VdirFixture fx;
    DayRig rig;
    ManualClock &clock = rig.clock;
    FakeNotifier notifier;
    VdirCalStore store{VdirConfig{{VdirRoot{fx.root(), false}}, {"me@example.org"}, {}, [this] { return clock.now(); }}};
    Ding ding{store, rig.defaults, rig.clock, rig.scheduler, notifier};
    Brain *brain = nullptr;
    AppDelegate *app = nullptr;

    CalendarDay() {
        testApp();
        rig.morningDone();
        rig.calendar = &ding;
        rig.make();
        brain = rig.brain.get();
        app = rig.app.get();
    }
    ~CalendarDay() {
        rig.app.reset();
        rig.brain.reset();
    }
    // The store's answers come from the event loop.
    static void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }
    void run(double seconds) {
        rig.run(seconds);
        settle();
    }
    // Starts the program outside the sandbox and lets the access answers
    // arrive, and what the bridge lists then.
    void launch() {
        LaunchOptions options;
        options.sandbox = false;
        app->launch(options);
        while (!ding.calAsked() || ding.listing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Asks for a break; the wheel spins and lands.
    void spin() {
        app->breakNow();
        run(10);
    }
};

TEST(CalendarWholeBreak, AMeetingSoonShortensTheBreakAndTheDingIsTakenBackOnFinish) {
    CalendarDay day;
    const QDateTime meetingStart = day.clock.now().addSecs(20 * 60);
    day.fx.item(day.fx.collection("work", "Work"), "review.ics",
                "BEGIN:VEVENT\nUID:review\nSUMMARY:Design review\nDTSTART:" + icsTime(meetingStart) +
                    "\nDTEND:" + icsTime(meetingStart.addSecs(1800)) + "\nEND:VEVENT\n");

    day.launch();
    ASSERT_TRUE(day.ding.calOK());

    day.spin();
    ASSERT_EQ(day.brain->stage(), Stage::choosing);
    ASSERT_TRUE(day.brain->act());
    const QDateTime started = day.clock.now();
    day.app->goBreak();
    day.settle();
    ASSERT_EQ(day.brain->stage(), Stage::onBreak);

    // Back two minutes before the meeting.
    EXPECT_EQ(day.brain->endAt(), meetingStart.addSecs(-120));
    EXPECT_LT(started.secsTo(day.brain->endAt()), 25 * 60);

    // The break event is in the folder, in the program's own calendar.
    const auto eventID = day.brain->eventID();
    ASSERT_TRUE(eventID);
    const auto event = day.store.event(*eventID);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->title, day.brain->act()->title());
    EXPECT_EQ(event->end, day.brain->endAt());
    EXPECT_EQ(day.store.calendar(event->calendarId)->title, "Wrenfield");

    // The end ding is written with its alarm and armed on the desktop.
    const auto reminderID = day.brain->reminderID();
    ASSERT_TRUE(reminderID);
    const auto reminder = day.store.reminder(*reminderID);
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->alarmAt, day.brain->endAt());
    EXPECT_TRUE(reminder->title.contains("Design review")) << reminder->title.toStdString();
    EXPECT_GE(day.ding.pendingDesktopDings(), 1);

    // Ten minutes in, the user finishes early: the ding and its file are gone,
    // the event ends now.
    day.run(10 * 60);
    day.app->finishEarly();
    day.app->finishBreak(true);
    day.settle();
    EXPECT_FALSE(day.store.reminder(*reminderID));
    EXPECT_EQ(day.store.event(*eventID)->end, day.clock.now());
    day.run(20 * 60);
    for (const auto &n : day.notifier.shown)
        EXPECT_FALSE(n.first.contains("Design review")) << "the cancelled end ding still showed";
}

TEST(CalendarWholeBreak, ABreakFinishedBeforeTheDingsAreAnsweredLeavesNoneBehind) {
    CalendarDay day;
    day.launch();
    ASSERT_TRUE(day.ding.calOK());
    day.spin();
    ASSERT_TRUE(day.brain->act());
    day.app->goBreak();
    // Finished within the same turn of the event loop: no answer has come yet.
    day.app->finishEarly();
    day.app->finishBreak(false);
    day.settle();
    EXPECT_FALSE(day.brain->reminderID());
    for (const CalCollection &list : day.store.calendars(CalEntity::Reminders))
        EXPECT_TRUE(day.store.reminders(list.id).isEmpty()) << list.title.toStdString();
    EXPECT_EQ(day.ding.pendingDesktopDings(), 0);
    day.run(40 * 60);
    EXPECT_TRUE(day.notifier.shown.isEmpty());
}

}  // namespace
