// The hand-run start flags reach the controller: "--preview-morning" opens
// tomorrow's morning screen at the first turn of the main queue, and
// "--house-selftest" runs the household self-test four seconds after the start,
// on the sandbox's own calendars in a sandbox.

#include "day_rig.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchFlags, PreviewMorningOpensTomorrowsMorningScreenAtTheNextTurn) {
    DayRig rig;
    rig.morningDone();
    rig.start({.previewMorning = true});
    const Stage stage = rig.b().stage();
    EXPECT_FALSE(rig.b().peek()) << "opened during the launch itself";
    rig.run(0);
    EXPECT_EQ(rig.b().peek(), MorningPeek::preview);
    EXPECT_EQ(rig.b().stage(), stage) << "a preview is a peek, not a stage";
    EXPECT_TRUE(rig.overlay.up);
    EXPECT_TRUE(rig.modes.calls.isEmpty());
}

// A sandbox, which connects no calendar at start, connects its own for the
// self-test, which runs once that is answered and four seconds have passed.
TEST(LaunchFlags, HouseSelfTestRunsFourSecondsAfterTheStartOnConnectedCalendars) {
    struct Case {
        const char *name;
        bool sandbox;
        std::optional<double> answeredAt;  // when the sandbox's calendars answer
        bool granted;
        double runsAt;
    };
    const Case cases[] = {
        {"the user's calendars", false, std::nullopt, true, 4},
        {"a sandbox answered at once", true, 0, true, 4},
        {"a sandbox answered at four seconds", true, 4, true, 4},
        {"a sandbox answered late", true, 6, true, 6},
        {"a sandbox refused (the report says so)", true, 1, false, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayRig rig;
        rig.morningDone();
        rig.start({.houseSelfTest = true}, c.sandbox);
        EXPECT_EQ(rig.ding.calls.contains("requestEventAccess"), c.sandbox);
        double at = 0;
        auto runTo = [&](double t) {
            rig.run(t - at);
            at = t;
        };
        bool answered = false;
        auto answerBy = [&](double t) {
            if (!c.answeredAt || *c.answeredAt > t || answered) return;
            runTo(*c.answeredAt);
            rig.ding.answerAccess(c.granted);
            answered = true;
        };
        answerBy(c.runsAt - 0.1);
        runTo(c.runsAt - 0.1);
        EXPECT_TRUE(rig.modes.calls.isEmpty());
        answerBy(c.runsAt);
        runTo(c.runsAt + 0.1);
        EXPECT_EQ(rig.modes.calls, QStringList{"houseSelfTest"});
        EXPECT_FALSE(rig.b().peek());
    }
}

}  // namespace
