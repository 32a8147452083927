// An elastic day under a private Xvfb (run_under_xvfb.sh): the controller on
// the fake clock, the real X11 key counter fed by xdotool and the real front
// application reader; the agents' transcripts in a temporary home.

#include "elastic_day_rig.h"
#include "x11_active_window.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(ElasticDayUnderX11, RealKeysOpenTheBlockAndWatchingATerminalEndsIt) {
    InputSources sources = openSystemInputSources();
    ASSERT_TRUE(sources.available()) << qPrintable(sources.unavailableReason);
    activateWindow(QByteArray("kitty\0kitty\0", 12), std::nullopt);

    ElasticDay d(std::move(sources));
    d.scheduler.advance(1);
    ASSERT_EQ(d.brain->stage(), Stage::workReady);
    EXPECT_TRUE(d.microwave->watchingSurface());

    // Real typing opens the work block.
    ASSERT_EQ(QProcess::execute("xdotool", {"type", "--delay", "5", "steering"}), 0);
    QThread::msleep(300);  // the server delivers the raw events
    d.scheduler.advance(0.5);
    EXPECT_EQ(d.brain->keystrokesPerMin(), 8);
    EXPECT_TRUE(d.brain->openWork());

    // Then the user only watches the agent in the terminal.
    d.agentWorks(
        200, [&] { d.home.claude("p/s.jsonl", kToolUse, 0); }, [&] { return d.brain->stage() == Stage::choosing; });
    ASSERT_FALSE(d.panel.shown.isEmpty());
    EXPECT_EQ(d.panel.shown.first(), 30);
    EXPECT_EQ(d.brain->stage(), Stage::choosing);
    EXPECT_EQ(d.brain->activeBreakMin(), std::optional<qint64>(20));
}

}  // namespace
