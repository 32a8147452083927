#pragma once

// A whole controller on the fake clock with the real agent watcher: the
// watcher reads a temporary home's transcripts and the given input sources
// (fakes, or the real X11 ones under Xvfb).

#include "agents/watcher/microwave_agent_watcher.h"
#include "app/app_delegate.h"
#include "fake_calendar_bridge.h"
#include "fake_idle_time.h"
#include "fake_input_sources.h"
#include "fake_keep_awake.h"
#include "fake_manual_clock.h"
#include "fake_overlay.h"
#include "fake_random.h"
#include "fake_scheduler.h"
#include "fake_sounds.h"
#include "fake_warning_panel.h"
#include "platform/defaults/memory_defaults.h"
#include "transcript_fixture.h"
#include "borrowed.h"

#include <QTimeZone>

#include <functional>
#include <memory>

inline const QByteArray kToolUse = R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Bash"}]}})" "\n";

struct ElasticDay {
    QTemporaryDir appDir;
    TranscriptHome home;
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Europe/Berlin")).toUTC()};
    FakeScheduler scheduler{clock};
    FixedRandom random;
    FakeSounds sounds;
    FakeKeepAwake keepAwake;
    FakeIdleTime idle;
    MemoryDefaults defaults;
    FakeCalendarBridge ding;
    FakeOverlay overlay;
    FakeWarningPanel panel;
    FakeKeyDownCounter *keys = nullptr;  // set when the rig runs on fakes
    FakeFrontmostApp *front = nullptr;
    std::shared_ptr<MicrowaveAgentWatcher> watcher;
    std::unique_ptr<Brain> brain;
    std::unique_ptr<AppDelegate> app;

    struct FakeInputs {
        FakeKeyDownCounter *keys;
        FakeFrontmostApp *front;
        InputSources sources;
    };
    static FakeInputs fakeInputs() {
        FakeInputs in{new FakeKeyDownCounter, new FakeFrontmostApp(QString("kitty")), {}};
        in.sources.keys.reset(in.keys);
        in.sources.front.reset(in.front);
        return in;
    }

    // On fakes: no key presses yet, a terminal in front.
    ElasticDay() : ElasticDay(fakeInputs()) {}
    explicit ElasticDay(FakeInputs in) : ElasticDay(std::move(in.sources)) {
        keys = in.keys;
        front = in.front;
    }

    explicit ElasticDay(InputSources sources) {
        ding.now = [this] { return clock.now(); };
        defaults.setBool("setupDone", true);
        const Cal cal(QTimeZone("Europe/Berlin"));
        defaults.setString("morningDay", cal.dayKey(clock.now()));
        watcher = std::make_shared<MicrowaveAgentWatcher>(appDir.path(), home.home(), false, std::move(sources));
        brain = std::make_unique<Brain>(defaults, appDir.path(), clock, ding, 60.0, cal);
        AppNeighbours n;
        n.overlay = [this](AppActions &) { return borrowed<BreakOverlay>(overlay); };
        n.warningPanel = [this] { return borrowed<WarningPanel>(panel); };
        n.agentWatcher = [this] { return std::static_pointer_cast<AgentWatcher>(watcher); };
        app = std::make_unique<AppDelegate>(*brain, ding, AppPlatform{clock, scheduler, random, sounds, keepAwake, idle}, n);
        LaunchOptions o;
        o.sandbox = true;
        app->launch(o);
    }

    // Runs the day for up to `seconds` in half-second ticks, the agent writing
    // its transcript every 10 s; stops early once `until` holds.
    void agentWorks(double seconds, const std::function<void()> &write,
                    const std::function<bool()> &until = [] { return false; }) {
        for (int tick = 0; tick < int(seconds * 2) && !until(); ++tick) {
            if (tick % 20 == 0) {
                home.now = clock.now();
                write();
            }
            scheduler.advance(0.5);
        }
    }
};

