// The wheel's own buttons: "already done" and the two rerolls; its tick sounds.
#include "app/reel.h"
#include "day_rig.h"
#include "engine/starter.h"
#include "fake_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(WheelButtons, AlreadyDoneLogsASkipAndSpinsAgainAndTheBreakTakenAfterItIsTheOneFinished) {
    DayRig rig;
    rig.startClassicBlock();
    rig.app->breakNow();
    rig.run(6);
    ASSERT_TRUE(rig.b().act());
    const QString skipped = rig.b().act()->id;

    rig.app->alreadyDone();
    ASSERT_EQ(rig.b().history().size(), 1);
    EXPECT_EQ(rig.b().history().first().id, skipped);
    EXPECT_EQ(rig.b().history().first().skipped, true);
    EXPECT_EQ(rig.b().history().first().note, Done::NoteAlreadyDone);
    EXPECT_TRUE(rig.b().spinning()) << "the wheel spins again at once";
    rig.run(6);
    ASSERT_TRUE(rig.b().act());

    rig.app->goBreak();
    rig.run(60);
    rig.app->finishEarly();
    rig.app->finishBreak(true);
    ASSERT_EQ(rig.b().history().size(), 2);
    const Done skip = rig.b().history().first();
    const Done taken = rig.b().history().last();
    EXPECT_FALSE(skip.completed) << "the skip record is left as it was";
    EXPECT_FALSE(skip.mins);
    EXPECT_EQ(taken.completed, true);
    ASSERT_TRUE(taken.mins);
    EXPECT_NEAR(*taken.mins, 1.0, 0.01);
}

TEST(WheelButtons, TwoRerollsThenNoMore) {
    DayRig rig;
    rig.startClassicBlock();
    rig.app->breakNow();
    rig.run(6);
    for (int left : {1, 0}) {
        rig.app->spin(true);
        EXPECT_TRUE(rig.b().spinning());
        rig.app->spin(true);  // a reroll while the reel turns is ignored
        EXPECT_EQ(rig.b().rerolls(), left);
        rig.run(6);
        ASSERT_TRUE(rig.b().act());
    }
    const QString landed = rig.b().act()->id;
    rig.app->spin(true);
    EXPECT_FALSE(rig.b().spinning());
    EXPECT_EQ(rig.b().act()->id, landed);
}

// The wheel's tick sounds follow the reel's ease-out: the first tile always
// ticks, the landing tile ticks, and no tick comes within 0.05 s of the one
// before it (the fast start is thinned).
TEST(WheelTicks, TheFirstAndLastTilesTickAndTicksStayFiftyMillisecondsApart) {
    const QList<double> times = reelTickTimes(40, 4.6);
    ASSERT_GE(times.size(), 2);
    EXPECT_LT(times.size(), 40);
    EXPECT_NEAR(times.first(), 4.6 * (1 - std::cbrt(1 - 1 / 40.0)), 1e-9);
    EXPECT_DOUBLE_EQ(times.last(), 4.6);
    for (qsizetype i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.05) << i;
}

// The strip: at most 15 of the draw's other activities, catalog fillers up to
// 14 tiles, free choices up to 6, then the pick at its index.
TEST(WheelReel, TheStripAroundThePick) {
    const auto named = [](const char *prefix, int n) {
        QList<Activity> list;
        for (int i = 0; i < n; ++i) {
            Activity a;
            a.id = prefix + QString::number(i);
            list << a;
        }
        return list;
    };
    const struct {
        int others, catalog;  // the draw's pool besides the pick; the catalog's activities
        int tiles, free;      // the strip with the pick; its free-choice tiles
    } cases[] = {{0, 0, 7, 6}, {0, 5, 7, 1}, {0, 6, 7, 0}, {16, 0, 16, 0}, {3, 20, 15, 0}};
    for (const auto &c : cases) {
        Draw draw;
        draw.pick.id = "pick";
        draw.pool = named("o", c.others) << draw.pick;
        Catalog catalog;
        catalog.activities = named("c", c.catalog);
        FixedRandom random({0.5});
        const Reel reel = buildReel(draw, catalog, random);
        EXPECT_EQ(reel.tiles.size(), c.tiles) << c.others << " others, " << c.catalog << " in the catalog";
        EXPECT_EQ(reel.tiles.value(reel.index).id, "pick") << c.others << ", " << c.catalog;
        EXPECT_EQ(std::count_if(reel.tiles.begin(), reel.tiles.end(),
                                [](const Activity &a) { return a.id == Engine::freeChoice().id; }),
                  c.free)
            << c.others << ", " << c.catalog;
    }
}

}  // namespace
