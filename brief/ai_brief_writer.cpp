/*
 * Writes the context file and the prompt file, and readies the script's jobs through them. A
 * context write waits for the calendar, then writeNow joins both day lists and queues the text on
 * files_, whose callback starts the next step. writesUnderWay_ counts the context writes; prompts
 * asked outside a job's own chain wait in afterWrites_ until it is back at 0. For a job, readyJob
 * chains context, prompt and start, leaving jobDetail_ and jobPromptWritten_ for the runner's
 * hooks to take once. attach() has to come before a job can run.
 */
#include "brief/ai_brief_writer.h"

#include <cstdio>
#include <optional>

namespace {

// What a job's context lacks when the calendar did not read all its days in time.
QString unreadDetail(const QStringList &titles, int waitMs) {
    QStringList quoted;
    for (const QString &t : titles) quoted << u'"' + t + u'"';
    // One arg() call fills all the places together, so a title that itself holds "%2" stays as it
    // is. Dividing by 1000.0 keeps fractions: 60000 gives "60", 2500 gives "2.5".
    return QStringLiteral("context.json was written without the events of %1 %2: %3 not read within %4 seconds")
        .arg(titles.size() == 1 ? QStringLiteral("calendar") : QStringLiteral("calendars"),
             quoted.join(QStringLiteral(", ")),
             titles.size() == 1 ? QStringLiteral("it was") : QStringLiteral("they were"),
             QString::number(waitMs / 1000.0));
}

// What a job's context lacks of the days the calendar listed, by calendar and day.
QString leftOutDetail(const DayList &today, const DayList &tomorrow) {
    QStringList parts;
    auto add = [&](const DayList &day, const QString &when) {
        for (const LeftOutEvents &e : day.leftOut)
            parts << QStringLiteral("of calendar \"%1\" %2, %3").arg(e.calendar, when, lostText(e));
    };
    add(today, QStringLiteral("today"));
    add(tomorrow, QStringLiteral("tomorrow"));
    // An empty text tells the caller that nothing was left out; readyJob tests for it before
    // adding to jobDetail_.
    if (parts.isEmpty()) return {};
    return QStringLiteral("context.json lacks what the calendar could not list: %1")
        .arg(parts.join(QStringLiteral("; ")));
}

}  // namespace

// The hooks capture only `this` and read actions_ when they run, so they may be built before
// attach(); until then the script hook gives nullopt and the gates start nothing. Members are
// built in the header's order, which puts runner_ before gates_ and standInSettings_ before
// setup_, as each is handed to the later one.
AiBriefWriter::AiBriefWriter(Brain &brain, CalendarBridge &ding, BriefWriterServices s)
    : clock_(s.clock),
      ding_(ding),
      calendarWaitMs_(s.calendarWaitMs),
      context_(brain, std::move(s.householdName), s.locale),
      prompts_(brain, s.clock, std::move(s.fenceCode), s.locale),
      runner_(brain, s.clock, s.scheduler, std::move(s.keeper),
              ShellScriptRunner::Hooks{nullptr,  // written as the job was readied
                                       [this](bool evening) {
                                           // At a job's start, written as it was readied;
                                           // at an evening job's end, the morning one.
                                           if (!std::exchange(jobPromptWritten_, false))
                                               afterContext([this, evening] { writePrompt(evening, {}); });
                                       },
                                       [this] { return std::exchange(jobDetail_, QString()); }},
              s.times, std::move(s.environment), std::move(s.home)),
      gates_(brain, s.clock, runner_,
             BriefGates::Hooks{
                 [this]() -> std::optional<QString> { return actions_ ? actions_->briefScript() : std::nullopt; },
                 [this] {
                     if (actions_) actions_->syncNow();
                 },
                 [this](bool evening, std::function<void()> start) { readyJob(evening, std::move(start)); }}),
      chat_(brain, s.clipboard, [this](std::function<void()> written) { writeContextThen(std::move(written)); }),
      setup_(brain, s.clock, s.setupSettings ? *s.setupSettings : standInSettings_,
             AISetup::ApplyTargets{s.loginItem, std::move(s.setMemberName)},
             SetupPickUp::Hooks{[this] { writeContext(); }, [this] { writeBriefPrompt(false); },
                                [this] {
                                    if (actions_) actions_->showSettings();
                                },
                                [this] {
                                    if (actions_) actions_->showWelcome();
                                },
                                [this] {
                                    if (actions_) actions_->settingsChanged();
                                },
                                nullptr}) {}

void AiBriefWriter::writeContextThen(std::function<void()> written) {
    // Counted from the moment of asking, so a prompt asked during the calendar's wait is held back
    // too. `written` runs before contextWritten(), ahead of the jobs in afterWrites_.
    ++writesUnderWay_;
    ding_.whenDaysRead(2, kWriteWaitMs, guarded([this, written = std::move(written)](const QStringList &) {
                           writeNow([this, written](const QString &) {
                               if (written) written();
                               contextWritten();
                           });
                       }));
}

void AiBriefWriter::writeNow(std::function<void(const QString &leftOut)> written) {
    struct Days {
        std::optional<DayList> today, tomorrow;
    };
    // Shared by both callbacks below, as each holds its own copy of `listed`.
    auto days = std::make_shared<Days>();
    auto listed = [this, days, written = std::move(written)] {
        // The lists may come in either order: the first to arrive stops here, the second finds
        // both and goes on.
        if (!days->today || !days->tomorrow) return;
        ContextWriter::Parts parts = context_.gather(clock_.now());
        const QString leftOut = leftOutDetail(*days->today, *days->tomorrow);
        parts.today = std::move(days->today->events);
        parts.tomorrow = std::move(days->tomorrow->events);
        files_.add(
            context_.path(),
            [parts = std::move(parts)](QStringList &tooLarge) {
                // Runs off the main thread, so it works only on the parts it owns and touches no
                // member.
                const ContextWriter::Made made = ContextWriter::make(parts);
                tooLarge = made.tooLarge;
                return ContextWriter::text(made);
            },
            [this, written, leftOut](const QStringList &tooLarge) {
                context_.sayTooLarge(tooLarge);
                if (written) written(leftOut);
            });
    };
    ding_.listDay(0, guarded([days, listed](const DayList &day) {
                      days->today = day;
                      listed();
                  }));
    ding_.listDay(1, guarded([days, listed](const DayList &day) {
                      days->tomorrow = day;
                      listed();
                  }));
}

void AiBriefWriter::contextWritten() {
    // With two writes overlapping the count goes 2, 1, 0 and the waiting jobs run once, at 0. The
    // list is emptied before they run, so a job that adds to it does not disturb the loop.
    if (--writesUnderWay_ == 0)
        for (const auto &job : std::exchange(afterWrites_, {})) job();
}

void AiBriefWriter::afterContext(std::function<void()> job) {
    if (writesUnderWay_ > 0)
        afterWrites_.push_back(std::move(job));
    else
        job();
}

// The prompt holds the context's text: it is written after the context,
// off this thread like it. An evening job keeps its prompt until its end,
// when the runner has the morning one written back: a morning prompt asked
// meanwhile (the calendar access answered as the job starts) is not written.
void AiBriefWriter::writeBriefPrompt(bool evening) {
    afterContext([this, evening] {
        // Asked when the wait is over, not when the prompt was requested, since an evening job may
        // have begun in between.
        if (!evening && gates_.eveningRunning()) return;
        writePrompt(evening, {});
    });
}

void AiBriefWriter::writePrompt(bool evening, std::function<void()> written) {
    // The input is taken now, on this thread; the text is made in the queue's turn, after a
    // context write queued earlier.
    files_.add(
        prompts_.path(),
        [input = prompts_.input(evening)](QStringList &) { return PromptWriter::text(input).toUtf8(); },
        [written = std::move(written)](const QStringList &) {
            if (written) written();
        });
}

// A job's context is written once the calendar has read its days, then its
// prompt; then its script starts.
void AiBriefWriter::readyJob(bool evening, std::function<void()> start) {
    const int waitMs = calendarWaitMs_;
    ding_.whenDaysRead(2, waitMs, guarded([this, evening, waitMs, start = std::move(start)](const QStringList &unread) {
                           // Set anew for each job, so a detail left from an earlier one is not
                           // carried over.
                           jobDetail_ = unread.isEmpty() ? QString() : unreadDetail(unread, waitMs);
                           if (!jobDetail_.isEmpty()) std::fprintf(stderr, "wrenfield: %s\n", qPrintable(jobDetail_));
                           // Counted only after the calendar's wait, unlike in writeContextThen,
                           // so other prompts are not held up for as long as calendarWaitMs_.
                           ++writesUnderWay_;
                           writeNow([this, evening, start](const QString &leftOut) {
                               if (!leftOut.isEmpty())
                                   jobDetail_ = jobDetail_.isEmpty() ? leftOut : jobDetail_ + QStringLiteral("; ") + leftOut;
                               writePrompt(evening, [this, start] {
                                   // Up only while start() runs: the runner's prompt hook takes it
                                   // and skips a second write. It is lowered afterwards in case
                                   // the hook was not called, or the next call would skip a prompt
                                   // it needs.
                                   jobPromptWritten_ = true;
                                   start();
                                   jobPromptWritten_ = false;
                               });
                               // Comes after the job's prompt is queued, so prompts that waited
                               // are queued behind it.
                               contextWritten();
                           });
                       }));
}
