/*
 * Checks two small pure functions on the app's interfaces, the time text and the runway limits, by
 * calling them directly with no rig or clock.
 */
#include "ports/app_actions.h"
#include "fake_agent_watcher.h"
#include "fake_app_actions.h"
#include "fake_calendar_bridge.h"
#include "fake_desktop_neighbours.h"
#include "fake_keep_awake.h"
#include "fake_overlay.h"
#include "fake_relay_client.h"
#include "fake_sounds.h"
#include "fake_system_events.h"
#include "fake_warning_panel.h"

#include <gtest/gtest.h>

namespace {

// Rounds up to whole seconds first: 59.2 becomes 60, hence 1:00. Minutes never turn into hours,
// and negative or NaN input gives 0:00.
TEST(AppActionsFmt, MinutesAndSecondsRoundedUp) {
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0, "0:00"}, {59.2, "1:00"}, {61, "1:01"}, {-5, "0:00"}, {3600, "60:00"}, {0.001, "0:01"}};
    for (const auto &c : cases) EXPECT_EQ(AppActions::fmt(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    EXPECT_EQ(AppActions::fmt(std::numeric_limits<double>::quiet_NaN()), "0:00");
}

TEST(AgentWatcherInterface, ClampsRunwayToTenThroughFortyFive) {
    EXPECT_EQ(AgentWatcher::clampRunway(3), 10);
    EXPECT_EQ(AgentWatcher::clampRunway(25), 25);
    EXPECT_EQ(AgentWatcher::clampRunway(90), 45);
}

}  // namespace
