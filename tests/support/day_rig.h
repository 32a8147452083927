#pragma once

// A whole controller on a fake clock: the day model over an in-memory
// defaults store and a temporary app folder, the controller, and a recording
// fake for every neighbour. Time moves only through run()/runTo().
//
// A test replaces a neighbour before make()/start(): point `calendar` or
// `randomSource` at its own object, or set a maker in `neighbours` (the real
// agent watcher, say). The fakes below stay in the rig either way.

#include "app/app_delegate.h"
#include "borrowed.h"
#include "fake_agent_watcher.h"
#include "fake_calendar_bridge.h"
#include "fake_desktop_neighbours.h"
#include "fake_idle_time.h"
#include "fake_keep_awake.h"
#include "fake_manual_clock.h"
#include "fake_overlay.h"
#include "fake_relay_client.h"
#include "fake_scheduler.h"
#include "fake_seeded_random.h"
#include "fake_sounds.h"
#include "fake_system_events.h"
#include "fake_warning_panel.h"
#include "platform/stores/memory_defaults.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

// A local Berlin time (the tests' zone) as a UTC instant.
inline QDateTime berlin(int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Berlin")).toUTC();
}

struct DayRig {
    explicit DayRig(QDateTime start = berlin(2026, 12, 14, 9, 0)) : clock(start) {
        ding.now = [this] { return clock.now(); };
        defaults.setBool("setupDone", true);
        neighbours.overlay = [this](AppActions &) { return borrowed<BreakOverlay>(overlay); };
        neighbours.warningPanel = [this] { return borrowed<WarningPanel>(panel); };
        neighbours.relay = [this] { return borrowed<RelayClient>(relay); };
        neighbours.agentWatcher = [this] { return borrowed<AgentWatcher>(watcher); };
        neighbours.systemEvents = [this] { return borrowed<SystemEvents>(events); };
        neighbours.briefWriter = [this](AppActions &) { return borrowed<BriefWriter>(brief); };
        neighbours.windows = [this](AppActions &) { return borrowed<AppWindows>(windows); };
        neighbours.statusItem = [this] { return borrowed<StatusItem>(item); };
        neighbours.focusGuard = [this] { return borrowed<FocusGuard>(guard); };
        neighbours.testModes = [this](AppDelegate &) { return borrowed<TestModes>(modes); };
        neighbours.settings = [this] {
            ++settings.made;
            return borrowed<SharedSettings>(settings);
        };
    }
    DayRig(const DayRig &) = delete;
    DayRig &operator=(const DayRig &) = delete;
    ~DayRig() {
        app.reset();
        brain.reset();
    }

    // Makes the day model (restoring what the store holds) and the controller.
    void make(double unit = 60.0) {
        brain = std::make_unique<Brain>(defaults, dir.path(), clock, *calendar, unit, Cal(QTimeZone("Europe/Berlin")));
        app = std::make_unique<AppDelegate>(
            *brain, *calendar, AppPlatform{clock, scheduler, *randomSource, sounds, keepAwake, idle}, neighbours);
    }

    // make() and launch() with these options (sandboxed unless told otherwise).
    void start(LaunchOptions o = {}, bool sandbox = true, double unit = 60.0) {
        make(unit);
        o.sandbox = sandbox;
        app->launch(o);
    }

    // The program quits (pending work is lost) and starts again on the same
    // folder and store.
    void restart(LaunchOptions o = {}) {
        app.reset();
        brain.reset();
        scheduler.clear();
        overlay.up = false;
        overlay.calls.clear();
        events.screens.clear();
        events.wake.clear();
        start(o);
    }

    void run(double seconds) { scheduler.advance(seconds); }
    void runTo(const QDateTime &t) { scheduler.advanceTo(t); }
    QDateTime now() const { return clock.now(); }
    Brain &b() { return *brain; }

    void classic() { defaults.setString("workMode", "classic"); }
    void morningDone() { defaults.setString("morningDay", Cal(QTimeZone("Europe/Berlin")).dayKey(clock.now())); }
    // The usual opening: classic mode, the morning done, launched, a block running.
    void startClassicBlock() {
        classic();
        morningDone();
        start();
        app->startWork();
    }

    QTemporaryDir dir;
    ManualClock clock;
    FakeScheduler scheduler{clock};
    SeededRandom random;
    FakeSounds sounds;
    FakeKeepAwake keepAwake;
    FakeIdleTime idle;
    MemoryDefaults defaults;
    FakeCalendarBridge ding;
    FakeOverlay overlay;
    FakeWarningPanel panel;
    FakeRelayClient relay;
    FakeAgentWatcher watcher;
    FakeSystemEvents events;
    FakeBriefWriter brief;
    FakeAppWindows windows;
    FakeSharedSettings settings;
    FakeStatusItem item;
    FakeFocusGuard guard;
    FakeTestModes modes;

    // What make() wires in; a test may point these elsewhere first.
    CalendarBridge *calendar = &ding;
    RandomSource *randomSource = &random;
    AppNeighbours neighbours;

    std::unique_ptr<Brain> brain;
    std::unique_ptr<AppDelegate> app;
};
