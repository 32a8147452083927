// A brief asked for in the first seconds of a start (a "brief.run-now" left
// from before it) is written from the calendar: its job waits for the answer
// to the start's calendar access request, as the program's real bridge gets
// it, within the calendar's bound, and says past it which calendars it went
// without. A sandbox, which asks nothing, waits for nothing.
#include "brief/ai_brief_writer.h"
#include "brief/brief_day.h"
#include "brief/event_loop.h"
#include "calendar/ding.h"
#include "fake_app_actions.h"
#include "fake_clipboard.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_defaults.h"
#include "platform/stores/memory_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable, the keeper of each run"
#endif

namespace {

// Monday 14 December 2026, 10:00 in Berlin, the program just started. The
// store holds today's stand-up in "Work" and answers access requests when the
// test says. The user's script keeps the context it started with.
struct StartDay : BriefDay {
    MemoryCalStore store;
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    FakeClipboard clipboard;
    MemoryDefaults prefs;
    Ding bridge{store, prefs, clock, scheduler, notifier};
    FakeAppActions actions{brain.get()};
    std::unique_ptr<AiBriefWriter> writer;

    StartDay() {
        ensureApplication();
        store.holdAccess = true;
        CalEvent standup;
        standup.calendarId = store.addCalendar("Work", CalEntity::Events, store.addSource("calendars").id).id;
        standup.title = "Standup";
        standup.start = clock.now().addSecs(3600);
        standup.end = standup.start.addSecs(900);
        EXPECT_TRUE(store.saveEvent(standup, nullptr));
        BriefWriterServices s{clock, scheduler, clipboard};
        s.keeper = QStringLiteral(WF_PROGRAM);
        writer = std::make_unique<AiBriefWriter>(*brain, bridge, std::move(s));
        writer->attach(actions);
        put("brief.sh", "cp context.json seen.json\nprintf '# Today\\n## Word\\n**Serendipity** is the word.\\n'\n");
        actions.script = path("brief.sh");
    }
    // The user answers the access questions (reminders, then events).
    void answer(bool granted) {
        store.answerAccess(granted);
    }
    // Today's event titles in the context the script started with.
    QStringList seenToday() const {
        QStringList out;
        const QJsonObject context = QJsonDocument::fromJson(read("seen.json")).object();
        for (const QJsonValue &e : context.value("eventsToday").toArray())
            out << e.toObject().value("title").toString();
        return out;
    }
};

}  // namespace

TEST(BriefAtStart, ARunAskedBeforeTheCalendarAccessAnswerWaitsForIt) {
    enum class Then { granted, refused, noAnswer, sandbox };
    struct Case {
        const char *what;
        Then then;
        QStringList today;
        QString detail;
    };
    const Case cases[] = {
        {"access granted 5 s in", Then::granted, {"Standup"}, ""},
        {"access refused 5 s in: nothing to wait for", Then::refused, {}, ""},
        {"no answer within the bound",
         Then::noAnswer,
         {},
         "context.json was written without the events of calendar \"Work\": it was not read within 60 seconds"},
        {"a sandbox asks for no access and waits for none", Then::sandbox, {}, ""},
    };
    for (const Case &c : cases) {
        StartDay day;
        if (c.then == Then::sandbox)
            day.bridge.markAccessAsked();
        else
            day.bridge.requestAccess({});
        day.put("brief.run-now", "");
        day.writer->pickUpRunNow();
        ASSERT_TRUE(day.brain->briefRunning()) << c.what;
        if (c.then == Then::granted || c.then == Then::refused) {
            day.scheduler.advance(5);
            day.answer(c.then == Then::granted);
        }
        testing::internal::CaptureStderr();
        if (c.then == Then::noAnswer) day.scheduler.advance(60);
        ASSERT_TRUE(runUntil([&] { return !day.brain->briefRunning(); })) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(day.seenToday(), c.today) << c.what;
        ASSERT_TRUE(day.brain->briefStatus()) << c.what;
        EXPECT_EQ(day.brain->briefStatus()->state, "ok") << c.what;
        EXPECT_EQ(day.brain->briefStatus()->detail, c.detail) << c.what;
    }
}

// A quit while the job waits: nothing of it runs, and the trigger is there
// again for the next start.
TEST(BriefAtStart, AQuitDuringTheWaitKeepsTheTriggerForTheNextStart) {
    StartDay day;
    day.bridge.requestAccess({});
    day.put("brief.run-now", "");
    day.writer->pickUpRunNow();
    EXPECT_FALSE(day.has("brief.run-now"));
    day.scheduler.advance(5);
    day.writer.reset();
    EXPECT_TRUE(day.has("brief.run-now"));
    day.answer(true);
    day.scheduler.advance(60);
    QCoreApplication::processEvents();
    EXPECT_FALSE(day.has("context.json") || day.has("seen.json") || day.has("brief-status.json"));
}
