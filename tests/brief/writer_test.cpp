// The whole brief writer in a sandbox folder: the user's agent leaves a
// "brief.sh" and touches "brief.run-now"; a brief and an ok status follow.

#include "brief/ai_brief_writer.h"
#include "brief_day.h"
#include "event_loop.h"
#include "fake_app_actions.h"
#include "fake_clipboard.h"
#include "platform/core/qt_scheduler.h"

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable, the keeper of each run"
#endif

namespace {
BriefWriterServices services(const Clock &clock, Scheduler &scheduler, Clipboard &clipboard) {
    BriefWriterServices s{clock, scheduler, clipboard};
    s.keeper = QStringLiteral(WF_PROGRAM);
    return s;
}
}  // namespace

TEST(BriefWriter, ARunNowTriggerLeavesABriefAndAnOkStatus) {
    ensureApplication();
    BriefDay day(QDateTime::currentDateTimeUtc());
    SystemClock clock;
    QtScheduler scheduler;
    FakeClipboard clipboard;
    FakeAppActions actions(day.brain.get());
    AiBriefWriter writer(*day.brain, day.ding, services(clock, scheduler, clipboard));
    writer.attach(actions);

    day.put("brief.sh",
            "test -s context.json && test -s brief-prompt.md || exit 9\n"
            "printf '# Today, gently\\n## Word\\n**Serendipity** is the word of the day.\\n'\n");
    actions.script = day.path("brief.sh");
    writer.pickUpRunNow();
    EXPECT_FALSE(day.brain->briefRunning()) << "no trigger yet";
    day.put("brief.run-now", "");
    writer.pickUpRunNow();
    EXPECT_FALSE(day.has("brief.run-now"));
    ASSERT_TRUE(day.brain->briefRunning());
    ASSERT_TRUE(runUntil([&] { return !day.brain->briefRunning(); }));

    ASSERT_TRUE(day.brain->briefStatus());
    EXPECT_EQ(day.brain->briefStatus()->state, "ok") << day.brain->briefStatus()->detail.toStdString();
    EXPECT_TRUE(day.brain->briefing() && day.brain->briefing()->startsWith("# Today, gently\n"));
    EXPECT_TRUE(day.read("brief-status.json").contains("\"state\": \"ok\""));
    EXPECT_EQ(actions.count("syncNow"), 1);
}

TEST(BriefWriter, NoJobBeforeTheControllerIsAttached) {
    ensureApplication();
    BriefDay day(QDateTime::currentDateTimeUtc());
    SystemClock clock;
    QtScheduler scheduler;
    FakeClipboard clipboard;
    AiBriefWriter writer(*day.brain, day.ding, services(clock, scheduler, clipboard));
    day.put("brief.sh", "echo\n");
    writer.ensureBriefing(true);
    EXPECT_FALSE(day.brain->briefRunning());
}
