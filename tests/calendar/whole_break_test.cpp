// One whole break through the controller with the real calendar bridge over a
// temporary calendar folder, on the fake clock: a meeting starting soon
// shortens the break, the break event lands in the folder, the end ding is
// written and armed, and finishing the break takes both back.
#include "app/app_delegate.h"
#include "calendar/ding.h"
#include "fake_agent_watcher.h"
#include "fake_desktop_neighbours.h"
#include "fake_idle_time.h"
#include "fake_keep_awake.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_overlay.h"
#include "fake_relay_client.h"
#include "fake_scheduler.h"
#include "fake_seeded_random.h"
#include "fake_sounds.h"
#include "fake_system_events.h"
#include "fake_warning_panel.h"
#include "platform/calstore/vdir_store.h"
#include "platform/defaults/memory_defaults.h"
#include "vdir_fixture.h"
#include "borrowed.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QByteArray icsTime(const QDateTime& t) { return t.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1(); }

struct CalendarDay {
    VdirFixture fx;
    QTemporaryDir appDir;
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Europe/Berlin")).toUTC()};
    FakeScheduler scheduler{clock};
    SeededRandom random;
    FakeSounds sounds;
    FakeKeepAwake keepAwake;
    FakeIdleTime idle;
    MemoryDefaults defaults;
    FakeNotifier notifier;
    VdirCalStore store{VdirConfig{{VdirRoot{fx.root(), false}}, {"me@example.org"}, {}}};
    Ding ding{store, defaults, clock, scheduler, notifier};
    FakeOverlay overlay;
    FakeWarningPanel panel;
    FakeRelayClient relay;
    FakeAgentWatcher watcher;
    FakeSystemEvents events;
    FakeBriefWriter brief;
    FakeAppWindows windows;
    FakeStatusItem item;
    FakeFocusGuard guard;
    FakeTestModes modes;
    std::unique_ptr<Brain> brain;
    std::unique_ptr<AppDelegate> app;

    CalendarDay()
    {
        testApp();
        defaults.setBool("setupDone", true);
        defaults.setString("morningDay", Cal(QTimeZone("Europe/Berlin")).dayKey(clock.now()));
        brain = std::make_unique<Brain>(defaults, appDir.path(), clock, ding, 60.0, Cal(QTimeZone("Europe/Berlin")));
        AppNeighbours n;
        n.overlay = [this](AppActions&) { return borrowed<BreakOverlay>(overlay); };
        n.warningPanel = [this] { return borrowed<WarningPanel>(panel); };
        n.relay = [this] { return borrowed<RelayClient>(relay); };
        n.agentWatcher = [this] { return borrowed<AgentWatcher>(watcher); };
        n.systemEvents = [this] { return borrowed<SystemEvents>(events); };
        n.briefWriter = [this] { return borrowed<BriefWriter>(brief); };
        n.windows = [this] { return borrowed<AppWindows>(windows); };
        n.statusItem = [this] { return borrowed<StatusItem>(item); };
        n.focusGuard = [this] { return borrowed<FocusGuard>(guard); };
        n.testModes = [this] { return borrowed<TestModes>(modes); };
        app = std::make_unique<AppDelegate>(*brain, ding, AppPlatform{clock, scheduler, random, sounds, keepAwake, idle}, n);
    }
    ~CalendarDay()
    {
        app.reset();
        brain.reset();
    }
    // The store's answers come from the event loop.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void run(double seconds)
    {
        scheduler.advance(seconds);
        settle();
    }
    // Starts the program outside the sandbox and lets the access answers arrive.
    void launch()
    {
        LaunchOptions options;
        options.sandbox = false;
        app->launch(options);
        settle();
    }
    // Asks for a break; the wheel spins and lands.
    void spin()
    {
        app->breakNow();
        run(10);
    }
};

TEST(CalendarWholeBreak, AMeetingSoonShortensTheBreakAndTheDingIsTakenBackOnFinish)
{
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
    for (const auto& n : day.notifier.shown)
        EXPECT_FALSE(n.first.contains("Design review")) << "the cancelled end ding still showed";
}

TEST(CalendarWholeBreak, ABreakFinishedBeforeTheDingsAreAnsweredLeavesNoneBehind)
{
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
    for (const CalCollection& list : day.store.calendars(CalEntity::Reminders))
        EXPECT_TRUE(day.store.reminders(list.id).isEmpty()) << list.title.toStdString();
    EXPECT_EQ(day.ding.pendingDesktopDings(), 0);
    day.run(40 * 60);
    EXPECT_TRUE(day.notifier.shown.isEmpty());
}

} // namespace
