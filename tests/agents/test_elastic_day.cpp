// An elastic day on the fake clock: the controller's tick drives the real
// agent watcher (fake key counter and front app, a temporary home with agent
// transcripts), and a watched agent run sends the user on a break sized by
// the agents' runway.

#include "elastic_day_rig.h"

#include <gtest/gtest.h>

namespace {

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
             QFile f(d.dir.path() + "/runway-override.json");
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
        d.agentWorks(
            200, [&] { c.write(d); }, [&] { return d.brain->stage() == Stage::choosing; });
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
