// An elastic day on the fake clock: the controller's tick drives the real
// agent watcher (fake key counter and front app, a temporary home with agent
// transcripts), and a watched agent run sends the user on a break sized by
// the agents' runway.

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

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

template <class T>
std::shared_ptr<T> borrowed(T &t) {
    return std::shared_ptr<T>(&t, [](T *) {});
}

const QByteArray kToolUse = R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Bash"}]}})" "\n";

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
    FakeKeyDownCounter *keys = new FakeKeyDownCounter;
    FakeFrontmostApp *front = new FakeFrontmostApp(QString("kitty"));
    std::shared_ptr<MicrowaveAgentWatcher> watcher;
    std::unique_ptr<Brain> brain;
    std::unique_ptr<AppDelegate> app;

    ElasticDay() {
        ding.now = [this] { return clock.now(); };
        defaults.setBool("setupDone", true);
        const Cal cal(QTimeZone("Europe/Berlin"));
        defaults.setString("morningDay", cal.dayKey(clock.now()));
        InputSources sources;
        sources.keys.reset(keys);
        sources.front.reset(front);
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

TEST(ElasticDay, WatchedAgentRunSendsTheUserOnARunwaySizedBreak) {
    struct Case {
        const char *what;
        std::function<void(ElasticDay &)> write;
        qint64 breakMinutes;
    };
    const Case cases[] = {
        {"Claude Code alone: 20 minutes", [](ElasticDay &d) { d.home.claude("p/s.jsonl", kToolUse, 0); }, 20},
        {"Antigravity and Claude Code: 25 minutes",
         [](ElasticDay &d) {
             d.home.claude("p/s.jsonl", kToolUse, 0);
             d.home.agy("s1", "{\"step\":1}\n", 0);
         },
         25},
        {"an override running 90 more minutes: 45 minutes",
         [](ElasticDay &d) {
             static const QDateTime until = d.clock.now().addSecs(90 * 60);
             QFile f(d.appDir.path() + "/runway-override.json");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(R"({"agent":"codex","reason":"Long run","createdAt":"2026-12-14T08:00:00Z","expiresAt":")" +
                     until.toString(Qt::ISODate).toUtf8() + "\"}");
         },
         45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ElasticDay d;
        d.scheduler.advance(1);
        ASSERT_EQ(d.brain->stage(), Stage::workReady);

        // The user types: that opens a work session by itself.
        d.keys->press(8);
        d.scheduler.advance(1);
        EXPECT_TRUE(d.brain->openWork());
        EXPECT_EQ(d.brain->keystrokesPerMin(), 8);

        // Then only watches the agent: no warning while the typing is within the minute...
        d.agentWorks(60, [&] { c.write(d); });
        EXPECT_TRUE(d.panel.shown.isEmpty());
        EXPECT_EQ(d.brain->agentState().status, AgentStatus::cooking);
        // ...then 90 s of staring bring the warning, 120 s the break.
        const QDateTime staringFrom = d.clock.now();
        d.agentWorks(200, [&] { c.write(d); }, [&] { return d.brain->stage() == Stage::choosing; });
        EXPECT_GE(staringFrom.secsTo(d.clock.now()), 120);
        EXPECT_LE(staringFrom.secsTo(d.clock.now()), 125);

        ASSERT_FALSE(d.panel.shown.isEmpty());
        EXPECT_EQ(d.panel.shown.first(), 30);
        EXPECT_EQ(d.panel.shown.last(), 1);
        EXPECT_EQ(d.sounds.count("Tink"), 1);
        EXPECT_EQ(d.brain->stage(), Stage::choosing);
        EXPECT_EQ(d.brain->activeBreakMin(), std::optional<qint64>(c.breakMinutes));
        EXPECT_FALSE(d.panel.visible);
        EXPECT_EQ(d.brain->stareSeconds(), 0);
        EXPECT_FALSE(d.brain->microwaveWarningLeft());
        EXPECT_TRUE(d.overlay.up);
    }
}

TEST(ElasticDay, SteeringTheAgentsOrLookingElsewhereKeepsTheUserWorking) {
    ElasticDay d;
    d.scheduler.advance(1);
    d.keys->press(8);
    // Five presses every 40 s keep the minute at 5 or more: no stare at all.
    for (int i = 0; i < 6; ++i) {
        d.agentWorks(40, [&] { d.home.claude("p/s.jsonl", kToolUse, 0); });
        d.keys->press(5);
    }
    EXPECT_TRUE(d.panel.shown.isEmpty());
    EXPECT_EQ(d.brain->stage(), Stage::workReady);

    // A mail client in front: the agents cook, but nobody is watching them.
    d.front->id = QString("thunderbird");
    d.agentWorks(300, [&] { d.home.claude("p/s.jsonl", kToolUse, 0); });
    EXPECT_TRUE(d.panel.shown.isEmpty());
    EXPECT_NE(d.brain->stage(), Stage::choosing);
}

}  // namespace
