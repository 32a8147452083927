// The morning and evening gates and the run-now triggers, on the fake clock
// with a runner that only records.

#include "brief/brief_gates.h"
#include "brief_day.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks when the brief jobs may start, by moving a fake clock and counting the runs asked for.
// GateDay joins a folder, the clock, a recording runner and real gates; a test calls a gate or
// pickUpRunNow and then looks at the runs. A job lasts until the test calls finish, so it can be
// held running for as long as a check needs. Gates, brain and folder share their state, so the
// order of put, clock and gate calls decides the outcome. The last test builds its gates by hand,
// because it has to end them and start anew over the same folder.
struct FakeRunner final : ScriptRunner {
    struct Run {
        QString script;
        bool evening;
        Done done;
    };
    void run(const QString &script, bool evening, Done done) override {
        runs.append({script, evening, std::move(done)});
    }
    // Ends the latest run.
    void finish(bool ok) {
        // The callback leaves the list before it is called: it may start a further run, and that
        // append could move the list's elements during the call. There has to be a run, as last()
        // must not be used on an empty list.
        Done d = std::move(runs.last().done);
        if (d) d(ok);
    }
    QList<Run> runs;
};

// What the folder holds of the triggers, under any name: the names, space-separated.
std::string triggerFiles(const BriefDay &day) {
    // The wildcard also finds a trigger renamed with something before or after its name, and the
    // filters let in folders, dot files and broken links. A request set aside under another name
    // is thus not overlooked.
    return QDir(day.dir.path())
        .entryList({"*run-now*"}, QDir::AllEntries | QDir::Hidden | QDir::System)
        .join(' ')
        .toStdString();
}

// A day with the script in place and the workday ending at 17:00. The hooks hold this object's
// address, so it has to stay where it was made.
struct GateDay : BriefDay {
    // 4:59 is one minute before the morning gate opens, so a day made without a time starts with
    // that gate shut.
    explicit GateDay(QDateTime start = berlinAt(2026, 12, 14, 4, 59)) : BriefDay(start) {
        put("brief.sh", "echo\n");
        defaults.setInt("workEnd", 17);
    }
    // Declared before the gates, which are built on it: members are destroyed in reverse order, so
    // the runner outlives them.
    FakeRunner runner;
    int syncs = 0;
    BriefGates gates{*brain, clock, runner,
                     BriefGates::Hooks{[this]() -> std::optional<QString> {
                                           // The folder is looked at on each call of the hook, not
                                           // once: the constructor writes the script after the
                                           // gates are made, and a test may remove it later.
                                           if (!has("brief.sh")) return std::nullopt;
                                           return path("brief.sh");
                                       },
                                       [this] { ++syncs; }}};
    // -1 keeps a count that cannot be read apart from a stored 0.
    qint64 tries() const { return defaults.integer("briefTries").valueOr(-1); }
    qsizetype morningRuns() const {
        return std::count_if(runner.runs.begin(), runner.runs.end(),
                             [](const FakeRunner::Run &r) { return !r.evening; });
    }
};

}  // namespace

TEST(MorningGate, FromFiveAtMostThreeCountedTriesTwentyMinutesApart) {
    GateDay day;
    day.gates.ensureBriefing(false);
    EXPECT_TRUE(day.runner.runs.isEmpty()) << "4:59";
    day.clock.set(berlinAt(2026, 12, 14, 5, 0));
    day.gates.ensureBriefing(false);
    ASSERT_EQ(day.runner.runs.size(), 1);
    EXPECT_EQ(day.tries(), 1);
    EXPECT_TRUE(day.brain->briefRunning());
    day.gates.ensureBriefing(true);
    EXPECT_EQ(day.runner.runs.size(), 1) << "no second job while one runs";
    day.runner.finish(false);
    EXPECT_FALSE(day.brain->briefRunning());
    EXPECT_EQ(day.syncs, 1) << "a failed job is followed by a sync";

    // The clock stands still while a job runs, so its start and end share one time. The first try
    // is at 5:00:00; 5:20:00 is refused, 5:20:01 starts the second, and 1,201 s later, at 5:40:02,
    // comes the third.
    day.clock.advance(1200);
    day.gates.ensureBriefing(false);
    EXPECT_EQ(day.runner.runs.size(), 1) << "1,200 s is not more than 1,200 s";
    day.clock.advance(1);
    day.gates.ensureBriefing(false);
    EXPECT_EQ(day.runner.runs.size(), 2);
    day.runner.finish(false);
    day.clock.advance(1201);
    day.gates.ensureBriefing(false);
    day.runner.finish(false);
    EXPECT_EQ(day.tries(), 3);
    // At 6:40:02 the twenty minutes are long over, so the count of three alone holds the gate
    // shut.
    day.clock.advance(3600);
    day.gates.ensureBriefing(false);
    EXPECT_EQ(day.runner.runs.size(), 3) << "no fourth counted try";

    day.gates.ensureBriefing(true);
    EXPECT_EQ(day.runner.runs.size(), 4) << "a forced run starts at once";
    EXPECT_EQ(day.tries(), 3);
    // Written before the job reports success, as a script would do it. The brain gives the name,
    // so it fits the date on the fake clock.
    day.put(QFileInfo(day.brain->briefingURL()).fileName(), "# Brief\n");
    day.runner.finish(true);
    // Three failed jobs and a good one make four: a sync follows either outcome.
    EXPECT_EQ(day.syncs, 4);
    EXPECT_TRUE(day.brain->briefing());

    day.clock.set(berlinAt(2026, 12, 15, 6, 0));
    day.gates.ensureBriefing(false);
    EXPECT_EQ(day.runner.runs.size(), 5) << "a new day counts afresh";
    EXPECT_EQ(day.tries(), 1);
}

TEST(MorningGate, NothingWithTodaysBriefOrWithoutTheScript) {
    GateDay day(berlinAt(2026, 12, 14, 7, 0));
    day.put(QFileInfo(day.brain->briefingURL()).fileName(), "# Today\n");
    day.gates.ensureBriefing(false);
    EXPECT_TRUE(day.runner.runs.isEmpty());
    // From here the hook has no script to give, which stops even forced calls. The style file is
    // put there so that its absence cannot be what stops the evening job.
    QFile::remove(day.path("brief.sh"));
    day.gates.ensureBriefing(true);
    day.put("brief-style-evening.md", "calm");
    day.gates.ensureEvening(true);
    EXPECT_TRUE(day.runner.runs.isEmpty());
}

TEST(EveningGate, OnceADayUnderTheEveningLockWithTheStyleFile) {
    GateDay day(berlinAt(2026, 12, 14, 16, 0));
    day.gates.ensureEvening(false);
    day.clock.set(berlinAt(2026, 12, 14, 17, 30));
    day.gates.ensureEvening(false);
    EXPECT_TRUE(day.runner.runs.isEmpty()) << "no style file";
    day.put("brief-style-evening.md", "calm");
    // Back to 16:00 with the style file present, so the hour is what refuses. The run at 17:30
    // then shows that the refused calls did not use up the day's evening run.
    day.clock.set(berlinAt(2026, 12, 14, 16, 0));
    day.gates.ensureEvening(false);
    EXPECT_TRUE(day.runner.runs.isEmpty()) << "before the workday's end";
    day.clock.set(berlinAt(2026, 12, 14, 17, 30));
    day.gates.ensureEvening(false);
    ASSERT_EQ(day.runner.runs.size(), 1);
    EXPECT_TRUE(day.runner.runs[0].evening);
    EXPECT_TRUE(day.gates.eveningRunning());
    day.gates.ensureBriefing(true);
    EXPECT_EQ(day.runner.runs.size(), 1) << "the jobs never overlap";
    day.runner.finish(false);
    EXPECT_FALSE(day.gates.eveningRunning());
    day.gates.ensureEvening(false);
    EXPECT_EQ(day.runner.runs.size(), 1) << "the evening gate does not retry";
}

TEST(EveningGate, AForcedRunMarksTheDayAndAResetDayNeverLocksForTheEvening) {
    GateDay day(berlinAt(2026, 12, 14, 12, 0));
    day.put("brief-style-evening.md", "calm");
    day.gates.ensureEvening(true);
    day.runner.finish(true);
    day.clock.set(berlinAt(2026, 12, 14, 18, 0));
    day.gates.ensureEvening(false);
    EXPECT_EQ(day.runner.runs.size(), 1);

    // A new date, so Monday's mark cannot be what keeps the gate shut.
    day.clock.set(berlinAt(2026, 12, 19, 18, 0));  // Saturday, weekends off
    day.gates.ensureEvening(false);
    EXPECT_EQ(day.runner.runs.size(), 1);
}

TEST(RunNow, TriggersWaitForTheRunningJobMorningFirst) {
    GateDay day(berlinAt(2026, 12, 14, 17, 30));
    day.put("brief-style-evening.md", "calm");
    day.gates.ensureEvening(false);
    day.put(BriefGates::morningTrigger, "");
    day.put(BriefGates::eveningTrigger, "");
    day.gates.pickUpRunNow();
    EXPECT_TRUE(day.has(BriefGates::morningTrigger)) << "waits while the evening job runs";
    day.runner.finish(true);
    // One job a call: this pass takes the morning trigger and leaves the evening one for the pass
    // after the job's end. That evening job runs although the day has had one already, so a
    // trigger acts as a forced run.
    day.gates.pickUpRunNow();
    EXPECT_FALSE(day.has(BriefGates::morningTrigger));
    ASSERT_EQ(day.runner.runs.size(), 2);
    EXPECT_FALSE(day.runner.runs[1].evening);
    day.runner.finish(true);
    day.gates.pickUpRunNow();
    EXPECT_FALSE(day.has(BriefGates::eveningTrigger));
    ASSERT_EQ(day.runner.runs.size(), 3);
    EXPECT_TRUE(day.runner.runs[2].evening);
}

TEST(RunNow, AnEveningTriggerWithoutTheStyleIsRemovedAndRunsNothing) {
    GateDay day(berlinAt(2026, 12, 14, 12, 0));
    day.put(BriefGates::eveningTrigger, "");
    day.gates.pickUpRunNow();
    EXPECT_EQ(triggerFiles(day), "");
    EXPECT_TRUE(day.runner.runs.isEmpty());
}

TEST(RunNow, ATriggerThatCannotBeRemovedRunsOnce) {
    GateDay day(berlinAt(2026, 12, 14, 12, 0));
    QDir(day.dir.path()).mkpath(BriefGates::morningTrigger + "/inside");  // a folder with something in it
    for (int i = 0; i < 3; ++i) {
        day.gates.pickUpRunNow();
        // The job ends in the pass that started it, so the later passes are not held back by a
        // running job but have to recognise the old trigger.
        if (day.brain->briefRunning()) day.runner.finish(false);
    }
    EXPECT_EQ(day.morningRuns(), 1);
    QDir(day.path(BriefGates::morningTrigger)).removeRecursively();
    // This pass finds no trigger; the file put after it therefore counts as a new request, not as
    // the old one still lying there.
    day.gates.pickUpRunNow();
    day.put(BriefGates::morningTrigger, "");
    day.gates.pickUpRunNow();
    EXPECT_EQ(day.morningRuns(), 2) << "a new trigger after it went away runs again";
}

// A trigger's job waits to start (for the calendar, here until the test
// starts it). Whatever ends the program then, an orderly quit or a crash that
// runs no destructor, the next start runs the request once: the trigger
// picked up, or a newer one touched meanwhile; a job that started is not asked
// for again. Nothing of the trigger is left in the folder after that.
TEST(RunNow, ARequestWhoseJobHadNotStartedRunsAtTheNextStart) {
    enum class End { quit, crash };
    // One way for the first program to end. With started and newer both set, the first request has
    // run, so just "asked again" is left; with newer alone, the two requests become one run.
    struct Case {
        const char *what;
        QString trigger;
        bool started;      // the job started before the end
        bool newer;        // the trigger touched again before the end
        End end;
        const char *left;  // the trigger the next start finds; none: no run
    };
    const QString morning = BriefGates::morningTrigger, evening = BriefGates::eveningTrigger;
    const Case cases[] = {
        {"a crash while the job waits", morning, false, false, End::crash, "asked"},
        {"a crash while the evening job waits", evening, false, false, End::crash, "asked"},
        {"a crash while the job waits, a newer trigger there", morning, false, true, End::crash, "asked again"},
        {"a crash once the job started", morning, true, false, End::crash, nullptr},
        {"a crash once the job started, a newer trigger there", morning, true, true, End::crash, "asked again"},
        {"a quit while the job waits", morning, false, false, End::quit, "asked"},
        {"a quit while the job waits, a newer trigger there", morning, false, true, End::quit, "asked again"},
        {"a quit once the job started", morning, true, false, End::quit, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BriefDay day(berlinAt(2026, 12, 14, 12, 0));
        day.put("brief.sh", "echo\n");
        day.put("brief-style-evening.md", "calm");
        auto script = [&day]() -> std::optional<QString> { return day.path("brief.sh"); };
        FakeRunner runner;
        // Keeps the job that the third hook is handed. Until the test calls it, the job waits and
        // the runner has no run.
        std::function<void()> start;
        auto gates = std::make_unique<BriefGates>(
            *day.brain, day.clock, runner,
            BriefGates::Hooks{script, nullptr, [&start](bool, std::function<void()> s) { start = std::move(s); }});
        day.put(c.trigger, "asked");
        gates->pickUpRunNow();
        ASSERT_TRUE(start);
        // The trigger is gone although its job still waits, so the folder alone, seen under this
        // name, no longer shows the request.
        EXPECT_FALSE(day.has(c.trigger));
        if (c.started) {
            start();
            EXPECT_EQ(runner.runs.size(), 1);
        }
        if (c.newer) day.put(c.trigger, "asked again");
        // The gates must go before the brain they refer to is replaced below. After a release the
        // old object stays in memory with dead references, so neither it nor the kept start
        // function may be used again.
        if (c.end == End::quit)
            gates.reset();
        else
            (void)gates.release();  // as a crash leaves it: no destructor runs

        // The next start.
        day.brain = std::make_unique<Brain>(day.defaults, day.dir.path(), day.clock, day.ding, 60.0,
                                            Cal(QTimeZone("Europe/Berlin")));
        // A runner of its own, so that a run from before the end is not counted for the next
        // start.
        FakeRunner nextRunner;
        // With no start hook a job begins within the pass, which is why the run can be counted
        // right after pickUpRunNow.
        BriefGates next(*day.brain, day.clock, nextRunner, BriefGates::Hooks{script, nullptr, nullptr});
        // Checked before any pass: the request is already back under its own name. The whole list
        // is compared, so a second copy under another name fails too.
        EXPECT_EQ(triggerFiles(day), c.left ? c.trigger.toStdString() : "");
        if (c.left) {
            EXPECT_EQ(day.read(c.trigger).toStdString(), c.left);
        }
        next.pickUpRunNow();
        EXPECT_EQ(nextRunner.runs.size(), c.left ? 1 : 0);
        if (c.left && !nextRunner.runs.isEmpty()) {
            EXPECT_EQ(nextRunner.runs[0].evening, c.trigger == evening);
        }
        // The job has started but not ended, and that is enough for the request to be gone.
        EXPECT_EQ(triggerFiles(day), "");
    }
}
