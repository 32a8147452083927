// The whole brief writer in a sandbox folder: the user's agent leaves a
// "brief.sh" and touches "brief.run-now"; a brief and an ok status follow.

#include "brief/ai_brief_writer.h"
#include "brief_day.h"
#include "event_loop.h"
#include "fake_app_actions.h"
#include "fake_clipboard.h"
#include "fake_scheduler.h"
#include "platform/core/qt_scheduler.h"

#include <gtest/gtest.h>

#include <optional>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable, the keeper of each run"
#endif

namespace {
BriefWriterServices services(const Clock &clock, Scheduler &scheduler, Clipboard &clipboard) {
    BriefWriterServices s{clock, scheduler, clipboard};
    s.keeper = QStringLiteral(WF_PROGRAM);
    return s;
}

// The writer over a sandbox day on the system's clock and a real scheduler,
// attached to the controller's actions; `calendarWaitMs` as the writer's
// calendar wait when given.
struct LiveWriter {
    explicit LiveWriter(std::optional<int> calendarWaitMs = std::nullopt)
        : actions(day.brain.get()), writer(*day.brain, day.ding, made(calendarWaitMs)) {
        writer.attach(actions);
    }
    BriefDay day{QDateTime::currentDateTimeUtc()};
    SystemClock clock;
    QtScheduler scheduler;
    FakeClipboard clipboard;
    FakeAppActions actions;
    AiBriefWriter writer;

private:
    BriefWriterServices made(std::optional<int> calendarWaitMs) {
        BriefWriterServices s = services(clock, scheduler, clipboard);
        if (calendarWaitMs) s.calendarWaitMs = *calendarWaitMs;
        return s;
    }
};
}  // namespace

TEST(BriefWriter, ARunNowTriggerLeavesABriefAndAnOkStatus) {
    ensureApplication();
    LiveWriter live;
    BriefDay &day = live.day;
    FakeAppActions &actions = live.actions;
    AiBriefWriter &writer = live.writer;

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

// A job's script starts once the calendar has read the context's days, the
// context written then. Past the writer's wait, the calendars not read are
// said on stderr and in the job's status, whatever the job's outcome.
TEST(BriefWriter, AJobWaitsForTheCalendarAndSaysWhatItCouldNotRead) {
    ensureApplication();
    const QString one =
        "context.json was written without the events of calendar \"Team\": it was not read within "
        "0.5 seconds";
    const QString two =
        "context.json was written without the events of calendars \"Team\", \"Home\": they were not "
        "read within 0.5 seconds";
    struct Case {
        QStringList unread;
        const char *script;
        const char *state;
        QString detail;
    };
    const QByteArray good =
        "test -s context.json && test -s brief-prompt.md || exit 9\n"
        "printf '# Today, gently\\n## Word\\n**Serendipity** is the word of the day.\\n'\n";
    const Case cases[] = {
        {{}, good, "ok", ""},
        {{"Team"}, good, "ok", one},
        {{"Team", "Home"}, good, "ok", two},
        {{"Team"}, "exit 3\n", "failed", "brief.sh exited with code 3; " + one},
    };
    for (const Case &c : cases) {
        LiveWriter live(500);
        BriefDay &day = live.day;
        FakeAppActions &actions = live.actions;
        AiBriefWriter &writer = live.writer;
        day.put("brief.sh", c.script);
        actions.script = day.path("brief.sh");
        day.ding.holdReads = true;
        writer.ensureBriefing(true);
        EXPECT_TRUE(day.brain->briefRunning());
        EXPECT_EQ(day.ding.calls, QStringList{"whenDaysRead(2,500)"});
        EXPECT_FALSE(day.has("context.json") || day.has("brief-status.json")) << "nothing before the calendar answers";
        writer.ensureBriefing(true);
        EXPECT_EQ(day.ding.heldReads.size(), 1) << "one job at a time";

        testing::internal::CaptureStderr();
        day.ding.answerReads(c.unread);
        ASSERT_TRUE(runUntil([&] { return !day.brain->briefRunning(); }));
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(day.brain->briefStatus());
        EXPECT_EQ(day.brain->briefStatus()->state, c.state) << day.brain->briefStatus()->detail.toStdString();
        EXPECT_EQ(day.brain->briefStatus()->detail, c.detail);
        EXPECT_EQ(said.find("wrenfield: " + one.toStdString() + "\n") != std::string::npos, c.detail.endsWith(one))
            << said;
    }
}

// A job's context holds the days as the calendar listed them; what the lists
// left out of a calendar is said in the job's status.
TEST(BriefWriter, AJobsStatusSaysWhatTheDaysListsLeftOut) {
    ensureApplication();
    LiveWriter live;
    BriefDay &day = live.day;
    FakeAppActions &actions = live.actions;
    AiBriefWriter &writer = live.writer;
    day.put("brief.sh", "grep -q Standup context.json || exit 9\n"
                        "printf '# Today, gently\\n## Word\\n**Serendipity** is the word of the day.\\n'\n");
    actions.script = day.path("brief.sh");
    day.ding.dayEvents[0] = {DayEvent{"Standup", "Work", "work/mine", "9:00 AM\u20139:15 AM"}};
    day.ding.dayLeftOut[0] = {LeftOutEvents{"/cal/busy", "Busy", 4999, 2}};
    day.ding.dayLeftOut[1] = {LeftOutEvents{"/cal/busy", "Busy", 4999, 7, 1},
                              LeftOutEvents{"/cal/home", "Home", 1, 0, 0, 3, 1, 2}};
    day.ding.holdLists = true;
    writer.ensureBriefing(true);
    ASSERT_TRUE(runUntil([&] { return day.ding.heldLists.size() == 2; }));
    EXPECT_FALSE(day.has("context.json")) << "written once the days are listed";
    day.ding.answerLists();
    ASSERT_TRUE(runUntil([&] { return !day.brain->briefRunning(); }));
    ASSERT_TRUE(day.brain->briefStatus());
    EXPECT_EQ(day.brain->briefStatus()->state, "ok");
    EXPECT_EQ(day.brain->briefStatus()->detail,
              "context.json lacks what the calendar could not list: of calendar \"Busy\" today, 2 events past its "
              "share of a day's list (4999 listed); of calendar \"Busy\" tomorrow, 7 events past its share of a "
              "day's list (4999 listed), 1 more occurrence of its listed events past its share; of calendar "
              "\"Home\" tomorrow, 3 events not read (its folder holds more events of the present and to come than "
              "it may: these start last), 1 repeating event not wholly read (more occurrences than it may hold), 2 "
              "files of its folder not read at all (more than a folder may have)");
}

// The prompt and the chat request hold the context's text: they wait for its
// write, which waits for the calendar.
TEST(BriefWriter, WhatHoldsTheContextComesAfterItsWrite) {
    ensureApplication();
    BriefDay day;
    FakeScheduler scheduler(day.clock);
    FakeClipboard clipboard;
    AiBriefWriter writer(*day.brain, day.ding, services(day.clock, scheduler, clipboard));
    day.ding.holdReads = true;
    writer.writeContext();
    writer.writeBriefPrompt(false);
    writer.copyBriefRequest();
    EXPECT_FALSE(day.has("context.json") || day.has("brief-prompt.md") || clipboard.content);
    day.ding.answerReads();
    EXPECT_FALSE(day.has("context.json")) << "written off this thread";
    ASSERT_TRUE(runUntil([&] { return day.has("context.json") && day.has("brief-prompt.md") && clipboard.content; }));
    const QString context = QString::fromUtf8(day.read("context.json"));
    EXPECT_TRUE(QString::fromUtf8(day.read("brief-prompt.md")).contains(context.trimmed()));
    EXPECT_TRUE(clipboard.content->contains(context.trimmed()));
    EXPECT_EQ(day.ding.count("whenDaysRead(2,2000)"), 2);
}

// An evening job asked for before the calendar access is answered starts as
// the answer comes, and the start writes the morning prompt then: the
// evening job keeps its own prompt until its end, when the morning one is
// written back.
TEST(BriefWriter, AnEveningJobKeepsItsPromptUntilItsEnd) {
    ensureApplication();
    LiveWriter live;
    BriefDay &day = live.day;
    FakeAppActions &actions = live.actions;
    AiBriefWriter &writer = live.writer;
    day.put("brief-style-evening.md", "Short.\n");
    // The script reads its prompt once the test says that the writes asked meanwhile are done.
    day.put("brief.sh",
            "while [ ! -e go ]; do sleep 0.01; done\ncp brief-prompt.md seen-prompt.md\n"
            "printf '# Tonight\\n## Word\\n**Dusk** is the word.\\n'\n");
    actions.script = day.path("brief.sh");
    day.ding.holdReads = true;
    day.put("brief-evening.run-now", "");
    writer.pickUpRunNow();
    ASSERT_TRUE(writer.eveningRunning());
    day.ding.holdReads = false;
    day.ding.answerReads();
    writer.writeContext();
    writer.writeBriefPrompt(false);  // the access answer's writes
    ASSERT_TRUE(runUntil([&] { return day.brain->briefStatus().has_value(); })) << "the job started";
    writer.copyBriefRequest();  // written after all asked before it
    ASSERT_TRUE(runUntil([&] { return live.clipboard.content.has_value(); }));
    day.put("go", "");
    ASSERT_TRUE(runUntil([&] { return !writer.eveningRunning(); }));
    EXPECT_TRUE(day.read("seen-prompt.md").startsWith("Write tonight's Wrenfield evening brief"));
    EXPECT_TRUE(runUntil([&] {
        return day.read("brief-prompt.md").startsWith("Write today's Wrenfield morning brief");
    })) << "the morning prompt is back";
}
