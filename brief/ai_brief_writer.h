#pragma once

#include "ports/app_actions.h"
#include "ports/brief_writer.h"
#include "ports/calendar_bridge.h"
#include "brief/brief_gates.h"
#include "brief/chat_brief.h"
#include "brief/context_writer.h"
#include "brief/file_write_queue.h"
#include "brief/prompt_writer.h"
#include "brief/script_runner.h"
#include "brief/setup/setup_pick_up.h"
#include "model/brain.h"
#include "platform/clipboard/clipboard.h"
#include "platform/core/clock.h"
#include "platform/core/scheduler.h"

#include <QLocale>
#include <QProcessEnvironment>

#include <functional>
#include <memory>
#include <vector>

// What the brief writer runs on.
struct BriefWriterServices {
    const Clock &clock;
    Scheduler &scheduler;  // the runner's watchdog and kill grace
    Clipboard &clipboard;
    std::function<QString()> householdName;  // "name" of the context when "personName" is not set
    std::function<QString()> fenceCode;      // none: Brief::newTag()
    // The executable that runs as the brief script's keeper (RunKeeper): the
    // program's own ("/proc/self/exe" in the program).
    QString keeper;
    RunnerTimes times = {};
    QLocale locale = QLocale::system();
    // The longest a job of the brief script waits for the calendar to read the
    // context's days (a crowded folder read at start, a sync tool's rewrite).
    int calendarWaitMs = 60000;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString home;  // empty: the user's home folder
    // The setup import: the settings model's side (none: a stand-in that says
    // the import line on stderr), the login item (none: no login item, as in a
    // sandbox) and the household member name.
    SetupSettings *setupSettings = nullptr;
    LoginItem *loginItem = nullptr;
    std::function<void(const QString &)> setMemberName;
};

// The hand-off to the user's AI: the context and prompt files, the brief
// script's morning and evening jobs with their gates and triggers, and the
// chat path through the clipboard, and the import of the setup file the
// user's AI saves. The controller makes it before it can be
// handed to it: attach() gives it the controller's actions (the brief script's
// presence, the sync after a morning job); until then no job runs. Main
// thread only; it never waits: the context is written once the calendar has
// read today's and tomorrow's events (or a bounded time has passed), and what
// needs the file (the prompt, the chat request, a job's script) comes after.
class AiBriefWriter final : public BriefWriter {
public:
    AiBriefWriter(Brain &brain, CalendarBridge &ding, BriefWriterServices services);

    void attach(AppActions &actions) { actions_ = &actions; }

    void writeContext() override { writeContextThen({}); }
    void writeBriefPrompt(bool evening) override;
    void ensureBriefing(bool force) override { gates_.ensureBriefing(force); }
    void ensureEvening(bool force) override { gates_.ensureEvening(force); }
    void pickUpSetupFile() override { setup_.pickUp(); }
    void pickUpRunNow() override { gates_.pickUpRunNow(); }
    void copyBriefRequest() override { chat_.copyRequest(); }
    void pasteBrief() override { chat_.paste(); }
    bool eveningRunning() const override { return gates_.eveningRunning(); }

    // How long a write of the context that is no job's waits for the calendar.
    static constexpr int kWriteWaitMs = 2000;

private:
    // Writes the context once the calendar has read its days, or after
    // kWriteWaitMs; then `written`.
    void writeContextThen(std::function<void()> written);
    // Writes the context of the present: today's and tomorrow's events listed
    // off this thread, the rest gathered once they come; its text made and
    // written off this thread, after the writes asked before. Then `written`,
    // with what the lists left out (empty: nothing).
    void writeNow(std::function<void(const QString &leftOut)> written);
    void writePrompt(bool evening, std::function<void()> written);
    // Runs `job` once no write of the context is under way.
    void afterContext(std::function<void()> job);
    // One write of the context is done: what waited for all of them runs.
    void contextWritten();
    // Waits for the calendar before a job of the script (a bounded time, said
    // when it passes), writes its context and prompt, then `start`.
    void readyJob(bool evening, std::function<void()> start);
    // `f` as a callback that does nothing once this writer is gone.
    template <class F>
    auto guarded(F f) {
        return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](auto &&...args) {
            if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
        };
    }

    const Clock &clock_;
    CalendarBridge &ding_;
    int calendarWaitMs_;
    AppActions *actions_ = nullptr;
    ContextWriter context_;
    PromptWriter prompts_;
    ShellScriptRunner runner_;
    BriefGates gates_;
    ChatBrief chat_;
    StandInSetupSettings standInSettings_;
    SetupPickUp setup_;
    int writesUnderWay_ = 0;
    std::vector<std::function<void()>> afterWrites_;  // prompt writes waiting for the context
    QString jobDetail_;                               // what the next job's context lacks
    bool jobPromptWritten_ = false;                   // for the job that starts now
    FileWriteQueue files_;                            // the context and the prompt, made and written off this thread
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
