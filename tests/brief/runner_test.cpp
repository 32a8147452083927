// The brief script runner with real shell scripts and fake AI tools (small
// scripts, never a real AI): how a job is started, judged and recorded.

#include "brief/background_writes.h"
#include "brief/brief_gates.h"
#include "brief/chat_brief.h"
#include "brief/proc_table.h"
#include "brief/unfinished_brief.h"
#include "fake_clipboard.h"
#include "run_day.h"

#include <QStringEncoder>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// The file name the runner writes the brief to until it was judged.
QString runFileOf(const RunDay &d) { return QFileInfo(UnfinishedBrief::pathFor(d.brain->briefingURL())).fileName(); }

// The real scheduler, but the watchdog (the one job set an hour or more
// ahead) runs when the test says.
struct HeldWatchdog final : Scheduler {
    QtScheduler real;
    Job watchdog;
    JobId after(double seconds, Job job) override {
        if (seconds < 3600) return real.after(seconds, std::move(job));
        watchdog = std::move(job);
        return 0;
    }
    JobId every(double seconds, Job job) override { return real.every(seconds, std::move(job)); }
    void cancel(JobId id) override { real.cancel(id); }
};
}  // namespace

TEST(ScriptRunner, JudgesWhatTheScriptDid) {
    struct Case {
        const char *name;
        QByteArray script;
        bool ok;
        QString detail;
        std::optional<QByteArray> brief;  // today's brief afterwards (none: no file)
        std::function<void(RunDay &)> setUp = nullptr;
        std::function<void(RunDay &)> check = nullptr;
    };
    const QByteArray forty = "# " + QByteArray(38, 'a') + "\n";
    const QByteArray fortyOne = "# " + QByteArray(39, 'a') + "\n";
    const QByteArray fakeAi =
        "#!/bin/sh\ncat >/dev/null\nprintf '# From the tool\\n## Word\\n**Hygge** by the fire.\\n'\n";
    const QString noBrief =
        "brief.sh didn't print a brief of more than 40 characters (what it printed is in brief.out)";
    auto wroteOnly = [](int bytes, const QString &quote) {
        return QString("brief.sh wrote only %1 bytes to WRENFIELD_OUT, not a brief of more than 40 bytes: \"%2\"")
            .arg(bytes)
            .arg(quote);
    };
    auto nothingShown = [](int bytes) {
        return QString(
                   "what brief.sh wrote to WRENFIELD_OUT (%1 bytes) is not a brief: the brief reader shows nothing of "
                   "it (only white space, invisible characters, Markdown markers or headings without lines)")
            .arg(bytes);
    };
    // Today's earlier brief, and a brief in UTF-16 as `iconv -t UTF-16LE` writes it (no byte order mark).
    auto withUtf16Brief = [](RunDay &d) {
        d.earlierBrief();
        d.put("utf16.md", QStringEncoder(QStringEncoder::Utf16LE).encode(QString::fromUtf8(kBrief)));
    };
    auto withFakeAi = [fakeAi](RunDay &d) {
        QDir(d.dir.path()).mkpath("bin");
        d.put("bin/fake-ai", fakeAi);
        QFile::setPermissions(d.path("bin/fake-ai"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        d.env.insert("PATH", d.path("bin") + ":" + d.env.value("PATH"));
        d.prompt = QByteArray(300 * 1024, 'x');
    };
    const QString wantedPath =
        "/usr/bin:/bin:/usr/sbin:/sbin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:"
        "/home/sam/.local/bin:/home/sam/bin";
    const QList<Case> cases = {
        {"writes WRENFIELD_OUT silently",
         "cp brief-status.json status-during.json\ncat > \"$WRENFIELD_OUT\" <<'EOF'\n" + kBrief + "EOF\n", true, "",
         kBrief, nullptr,
         [](RunDay &d) {
             EXPECT_EQ(d.read("brief.out"), "");
             const QByteArray during = d.read("status-during.json");
             EXPECT_TRUE(during.contains("\"state\": \"running\"")) << during.toStdString();
             EXPECT_FALSE(during.contains("finished"));
             EXPECT_TRUE(d.status().finished);
             EXPECT_EQ(d.status().log, "brief.log");
             EXPECT_EQ(d.status().brief, d.brain->briefingURL());
         }},
        {"chatty and fenced", printing("Sure! Here it is:\n```markdown\n" + kBrief + "```\n"), true, "", kBrief},
        {"an indented title", printing(" " + kBrief), false, noBrief, std::nullopt},
        {"40 characters", printing(forty), false, noBrief, std::nullopt},
        {"41 characters", printing(fortyOne), true, "", fortyOne},
        {"40 bytes to WRENFIELD_OUT", "printf '%s' '" + forty.trimmed() + "' > \"$WRENFIELD_OUT\"\n", false,
         wroteOnly(40, forty.trimmed()), std::nullopt},
        {"41 bytes to WRENFIELD_OUT", "printf '%s' '" + fortyOne.trimmed() + "' > \"$WRENFIELD_OUT\"\n", true, "",
         fortyOne.trimmed()},
        {"exit 2", "exit 2\n", false, "brief.sh exited with code 2", std::nullopt},
        {"a brief counts whatever the exit status", printing(kBrief) + "exit 3\n", true, "", kBrief},
        {"a brief written counts whatever the exit status",
         "printf '%s' '" + kBrief + "' > \"$WRENFIELD_OUT\"\nexit 3\n", true, "", kBrief},
        {"only white space to WRENFIELD_OUT", "printf '%60s' '' > \"$WRENFIELD_OUT\"\n" + printing(kBrief), false,
         nothingShown(60), std::nullopt},
        {"only zero-width spaces to WRENFIELD_OUT keep the earlier brief",
         "printf '" + QByteArray("\\342\\200\\213").repeated(20) + "' > \"$WRENFIELD_OUT\"\n", false, nothingShown(60),
         "# Earlier today\n## Word\n**Petrichor** after the rain.\n", [](RunDay &d) { d.earlierBrief(); }},
        {"headings a failed AI left to WRENFIELD_OUT keep the earlier brief",
         "printf '## Weather\\n\\n## Calendar\\n\\n## Focus\\n\\n## Word of the day\\n\\n' > \"$WRENFIELD_OUT\"\n",
         false, nothingShown(55), "# Earlier today\n## Word\n**Petrichor** after the rain.\n",
         [](RunDay &d) { d.earlierBrief(); }},
        {"UTF-16 without a byte order mark to WRENFIELD_OUT keeps the earlier brief",
         "cat utf16.md > \"$WRENFIELD_OUT\"\n", false,
         "what brief.sh wrote to WRENFIELD_OUT is not taken as the brief (it is not UTF-8 text: it holds the control "
         "character U+0000)",
         "# Earlier today\n## Word\n**Petrichor** after the rain.\n",
         withUtf16Brief},
        {"a printed brief in UTF-16 keeps the earlier brief", "cat utf16.md\n", false,
         "what brief.sh printed is not taken as the brief (it is not UTF-8 text: it holds the control character "
         "U+0000); it is in brief.out",
         "# Earlier today\n## Word\n**Petrichor** after the rain.\n",
         withUtf16Brief},
        {"Latin-1 to WRENFIELD_OUT keeps the earlier brief",
         "printf '# Caf\\351 au lait, with a long enough title\\n' > \"$WRENFIELD_OUT\"\n", false,
         "what brief.sh wrote to WRENFIELD_OUT is not taken as the brief (it is not UTF-8 text)",
         "# Earlier today\n## Word\n**Petrichor** after the rain.\n", [](RunDay &d) { d.earlierBrief(); }},
        {"an exit status of 143 is the script's own", "exit 143\n", false, "brief.sh exited with code 143",
         std::nullopt},
        {"a script that its own TERM ended", printing(kBrief) + "kill -TERM $$\nsleep 300\n", false,
         "brief.sh was ended by signal 15", std::nullopt},
        {"a bash-ism", "words=(one two)\necho \"${words[0]}\"\n", false, "brief.sh exited with code 2", std::nullopt,
         nullptr,
         [](RunDay &d) {
             EXPECT_TRUE(d.read("brief.log").contains("Syntax error")) << d.read("brief.log").toStdString();
         }},
        {"a stub to WRENFIELD_OUT is not kept", "printf 'stub' > \"$WRENFIELD_OUT\"\n", false, wroteOnly(4, "stub"),
         std::nullopt},
        {"two lines to WRENFIELD_OUT, quoted as one", "printf '# Hi\\n\\tthere\\n' > \"$WRENFIELD_OUT\"\n", false,
         wroteOnly(12, "# Hi  there"), std::nullopt},
        {"an empty WRENFIELD_OUT", ": > \"$WRENFIELD_OUT\"\n" + printing(kBrief), false, wroteOnly(0, ""),
         std::nullopt},
        {"a failed rewrite keeps the earlier brief", "printf 'stub' > \"$WRENFIELD_OUT\"\nexit 1\n", false,
         "brief.sh exited with code 1", "# Earlier today\n## Word\n**Petrichor** after the rain.\n",
         [](RunDay &d) { d.earlierBrief(); }},
        {"an earlier brief left alone does not make the run ok", "echo hello\n", false, noBrief,
         "# Earlier today\n## Word\n**Petrichor** after the rain.\n", [](RunDay &d) { d.earlierBrief(); }},
        {"no PATH", "printf '%s\\n%s\\n%s\\n' \"$PATH\" \"$WRENFIELD_KIND\" \"$WRENFIELD_DIR\" > env.txt\n", false,
         noBrief, std::nullopt, [](RunDay &d) { d.env.remove("PATH"); },
         [wantedPath](RunDay &d) {
             EXPECT_EQ(QString::fromUtf8(d.read("env.txt")), wantedPath + "\nmorning\n" + d.dir.path() + "\n");
         }},
        {"an empty PATH", "printf '%s' \"$PATH\" > env.txt\n", false, noBrief, std::nullopt,
         [](RunDay &d) { d.env.insert("PATH", ""); },
         [wantedPath](RunDay &d) { EXPECT_EQ(QString::fromUtf8(d.read("env.txt")), wantedPath); }},
        {"a 300 KiB prompt as an argument", "fake-ai \"$(cat \"$WRENFIELD_DIR/brief-prompt.md\")\"\n", false,
         "brief.sh exited with code 126", std::nullopt, withFakeAi},
        {"a 300 KiB prompt on stdin", "fake-ai < \"$WRENFIELD_DIR/brief-prompt.md\"\n", true, "",
         "# From the tool\n## Word\n**Hygge** by the fire.\n", withFakeAi},
        {"output that is not UTF-8", printing("# Monday \xff\xfe and a long enough title\n"), false,
         "what brief.sh printed is not taken as the brief (it is not UTF-8 text); it is in brief.out", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        if (c.setUp) c.setUp(day);
        ASSERT_EQ(day.run(c.script), c.ok) << day.status().detail.toStdString() << "\n"
                                           << day.read("brief.out").toStdString();
        EXPECT_EQ(day.doneCalls, 1);
        EXPECT_EQ(day.status().state, c.ok ? "ok" : "failed");
        EXPECT_EQ(day.status().detail.toStdString(), c.detail.toStdString());
        EXPECT_EQ(day.status().kind, "morning");
        EXPECT_EQ(day.brain->briefStatus().value_or(BriefStatus{}).detail, c.detail);
        if (c.brief)
            EXPECT_EQ(day.read(day.morningFile()).toStdString(), c.brief->toStdString());
        else
            EXPECT_FALSE(day.has(day.morningFile()));
        if (c.check) c.check(day);
        EXPECT_FALSE(day.has(runFileOf(day))) << "the run's file stays";
    }
}

TEST(ScriptRunner, ATimedOutScriptAndWhatItStartedAreStoppedEvenWhenTheyIgnoreTheStop) {
    RunDay day;
    day.times = {10.0, 0.5, 0.05};  // room for the keeper and the script to start on a loaded machine
    day.earlierBrief();
    const bool ok = day.run(
                           "trap '' TERM\n"
                           "echo $$ > sh.pid\n"
                           "printf 'stub' > \"$WRENFIELD_OUT\"\n"
                           "( sleep 300 & echo $! > sleep.pid; wait ) &\n"
                           "wait\n")
                        .value_or(true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(day.status().detail, "it ran for more than 10 minutes and was stopped");
    EXPECT_TRUE(gone(day.read("sh.pid")));
    ASSERT_FALSE(day.read("sleep.pid").isEmpty());
    EXPECT_TRUE(gone(day.read("sleep.pid")));
    QCoreApplication::processEvents();
    EXPECT_EQ(day.doneCalls, 1);
    EXPECT_EQ(day.read(day.morningFile()), "# Earlier today\n## Word\n**Petrichor** after the rain.\n");
}

// What an ended script left running is asked to stop first (a process that
// handles the request ends its own way), and what ignores it is killed after
// the grace.
TEST(ScriptRunner, WhatAnEndedScriptLeftRunningIsStoppedBeforeTheJudging) {
    RunDay day;
    day.times = {600, 0.3, 0.05};
    EXPECT_EQ(day.run(printing(kBrief) +
                      "sh -c 'trap \"echo asked > asked.txt; exit 0\" TERM; touch ready; sleep 300 & wait' &\n"
                      "echo $! > asked.pid\n"
                      "i=0; while [ ! -e ready ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                      "trap '' TERM\nsleep 300 &\necho $! > left.pid\n"),
              true);
    EXPECT_TRUE(gone(day.read("left.pid")));
    EXPECT_TRUE(gone(day.read("asked.pid")));
    EXPECT_EQ(day.read("asked.txt"), "asked\n") << "killed without being asked to stop";
    EXPECT_EQ(day.doneCalls, 1);
}

// A quit during a job stops everything of it and records it failed, with
// the brief file as it was; a status a killed program left "running" is
// failed in the file when the next runner is made, saying that the program
// ended (it did not quit).
TEST(ScriptRunner, QuittingDuringAJobStopsWhatTheScriptStartedAndRecordsItFailed) {
    RunDay day;
    day.earlierBrief();
    const QByteArray earlier = day.read(day.morningFile());
    day.put("brief.sh",
            "printf '# Half a brief\\n' > \"$WRENFIELD_OUT\"\n"
            "( sleep 300 & echo $! > sleep.tmp; mv sleep.tmp sleep.pid; wait ) &\nwait\n");
    day.runner = std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, kKeeper,
                                                     ShellScriptRunner::Hooks{}, day.times, day.env, "/home/sam");
    day.runner->run(day.path("brief.sh"), false, [&day](bool r) { ++day.doneCalls, day.ok = r; });
    ASSERT_TRUE(runUntil([&] { return !day.read("sleep.pid").isEmpty(); }));
    EXPECT_EQ(day.status().state, "running");
    testing::internal::CaptureStderr();
    day.runner.reset();  // the program quits
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("QProcess: Destroyed"), std::string::npos) << said;
    EXPECT_TRUE(runUntil([&] { return gone(day.read("sleep.pid")); }));
    const BriefStatus quit = day.status();
    EXPECT_EQ(quit.state, "failed");
    EXPECT_EQ(quit.detail, "stopped because Wrenfield quit");
    EXPECT_TRUE(quit.finished.has_value());
    EXPECT_EQ(day.read(day.morningFile()), earlier);
    EXPECT_FALSE(day.has(runFileOf(day))) << "the half brief stays";
    EXPECT_EQ(day.doneCalls, 0);

    BriefStatus left = quit;  // as a program killed in the middle of a run leaves it
    left.state = "running";
    left.finished.reset();
    left.detail.clear();
    day.put("brief-status.json", *encodeBriefStatus(left));
    ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env, "/home/sam");
    EXPECT_EQ(day.status().state, "failed");
    EXPECT_EQ(day.status().detail, "Wrenfield ended while the brief was being written") << "it did not quit";
    EXPECT_TRUE(day.status().finished.has_value());
    ASSERT_TRUE(day.brain->briefStatus());
    EXPECT_EQ(day.brain->briefStatus()->state, "failed");
}

TEST(ScriptRunner, AnEveningJobPutsTheMorningPromptBackWhateverTheOutcome) {
    RunDay day;
    EXPECT_EQ(day.run("exit 1\n", true), false);
    EXPECT_EQ(day.promptWrites, QStringList({"evening", "morning"}));
    EXPECT_EQ(day.status().kind, "evening");
    EXPECT_EQ(day.status().brief, day.brain->eveningURL());
}

TEST(ScriptRunner, AJobThatCannotStartSaysWhyAndKeepsTheEveningPrompt) {
    RunDay day;
    day.put("brief.sh", "echo\n");
    const QString script = day.path("brief.sh");
    QDir(day.dir.path()).removeRecursively();  // no working folder: the launch fails
    EXPECT_EQ(day.runScript(script, true), false);
    ASSERT_TRUE(day.brain->briefStatus());
    EXPECT_EQ(day.brain->briefStatus()->state, "failed");
    EXPECT_TRUE(day.brain->briefStatus()->detail.startsWith("couldn't start brief.sh: "))
        << day.brain->briefStatus()->detail.toStdString();
    EXPECT_TRUE(day.brain->briefStatus()->finished);
    EXPECT_EQ(day.promptWrites, QStringList({"evening"}));
    EXPECT_EQ(day.doneCalls, 1);
}

// Once brief.sh is gone the user can paste today's brief, also while a run
// of it still goes on: a run that then fails, or is cut short by a quit,
// leaves the pasted brief as it is, whether or not a brief was there before.
TEST(ScriptRunner, ABriefPastedDuringARunOutlivesTheRunsFailure) {
    const QString pasted = "# Pasted from the chat\n## Word\n**Sonder** is the word of the day.";
    for (const bool quit : {false, true})
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(quit ? "a quit" : "a failed run") + (earlier ? ", over an earlier brief" : ""));
            RunDay day;
            if (earlier) day.earlierBrief();
            day.put("brief.sh",
                    "echo $$ > sh.tmp\nmv sh.tmp sh.pid\n"
                    "while [ ! -e pasted ]; do sleep 0.05; done\nexit 1\n");
            day.runner =
                std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, kKeeper,
                                                    ShellScriptRunner::Hooks{}, day.times, day.env, "/home/sam");
            day.runner->run(day.path("brief.sh"), false, [&day](bool r) { ++day.doneCalls, day.ok = r; });
            ASSERT_TRUE(runUntil([&] { return day.has("sh.pid"); }));
            QFile::remove(day.path("brief.sh"));
            FakeClipboard clipboard;
            clipboard.content = pasted;
            ChatBrief(*day.brain, clipboard, nullptr).paste();
            ASSERT_EQ(day.brain->briefing(), pasted);
            if (quit) {
                day.runner.reset();
                EXPECT_EQ(day.status().detail, "stopped because Wrenfield quit");
            } else {
                day.put("pasted", "");
                ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
                EXPECT_EQ(day.status().detail, "brief.sh exited with code 1");
            }
            EXPECT_EQ(day.read(day.morningFile()), pasted.toUtf8());
        }
}

// The program is killed (SIGKILL) while the script writes its brief: after
// the next start today's brief is the one from before the run, or none, and
// then the morning gate runs the script again.
TEST(ScriptRunner, AProgramKilledWhileTheBriefIsWrittenLeavesNoHalfBrief) {
    struct Recorder final : ScriptRunner {
        void run(const QString &, bool, Done) override { ++runs; }
        int runs = 0;
    };
    const QByteArray half = kBrief.left(kBrief.size() - 12);
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier brief" : "no brief yet");
        RunDay day;
        const QDate today = day.clock.now().toTimeZone(QTimeZone("Europe/Berlin")).date();
        day.clock.set(berlinAt(today.year(), today.month(), today.day(), 10));  // the gate's hours
        if (earlier) day.earlierBrief();
        const QByteArray before = day.read(day.morningFile());
        day.put("brief.sh",
                "printf '%s' '" + half + "' > \"$WRENFIELD_OUT\"\necho $$ > sh.tmp\nmv sh.tmp sh.pid\nsleep 300\n");
        ASSERT_EQ(day.runInAProgramKilledOnce("sh.pid"), SIGKILL);
        ASSERT_TRUE(day.has("sh.pid"));
        ASSERT_TRUE(runUntil([&] { return gone(day.read("sh.pid")); }));  // it ends with the program

        // The next start.
        ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env, "/home/sam");
        EXPECT_EQ(day.status().state, "failed");
        EXPECT_EQ(day.status().detail, "Wrenfield ended while the brief was being written");
        EXPECT_EQ(day.has(day.morningFile()), earlier);
        EXPECT_EQ(day.read(day.morningFile()), before);
        EXPECT_FALSE(day.has(runFileOf(day))) << "the half brief stays";
        Recorder recorder;
        BriefGates gates(*day.brain, day.clock, recorder,
                         {[&]() -> std::optional<QString> { return day.path("brief.sh"); }, nullptr});
        gates.ensureBriefing(false);
        EXPECT_EQ(recorder.runs, earlier ? 0 : 1);
    }
}

// A brief some other run left in the run's file is not this run's brief.
TEST(ScriptRunner, ABriefLeftInTheRunsFileIsNotTaken) {
    RunDay day;
    ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, kKeeper,
                             {[&day] { day.put(runFileOf(day), kBrief); }, nullptr}, day.times, day.env, "/home/sam");
    day.put("brief.sh", "echo hello\n");
    runner.run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
    ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
    EXPECT_FALSE(*day.ok);
    EXPECT_FALSE(day.has(day.morningFile()));
}

// A run that did not end by itself gives no brief, whatever it wrote or
// printed before: not one the watchdog stopped, not one whose keeper was
// killed (as the OOM killer would), not one whose script a signal ended. The
// earlier brief stays, and the status says how the run ended.
TEST(ScriptRunnerEndings, ARunThatDidNotEndByItselfGivesNoBrief) {
    const QByteArray half = kBrief.left(kBrief.size() - 12);  // a title and more than 40 bytes
    enum class End { watchdog, keeperKilled, scriptKilled };
    struct Ending {
        const char *name;
        End end;
        QString detail;
    };
    const Ending endings[] = {
        {"the watchdog stops it", End::watchdog, "it ran for more than 10 minutes and was stopped"},
        {"its keeper is killed", End::keeperKilled,
         "brief.sh was stopped: the process that ran it was ended by signal 9"},
        {"its script is killed", End::scriptKilled, "brief.sh was ended by signal 9"},
    };
    struct Way {
        const char *name;
        QByteArray gives;
    };
    const Way ways[] = {
        {"written to WRENFIELD_OUT", "printf '%s' '" + half + "' > \"$WRENFIELD_OUT\"\n"},
        {"printed", "printf '%s' '" + half + "'\n"},
    };
    for (const Ending &e : endings)
        for (const Way &w : ways) {
            SCOPED_TRACE(std::string(e.name) + ", a half brief " + w.name);
            RunDay day;
            day.times.watchdog = 3600;
            day.earlierBrief();
            const QByteArray earlier = day.read(day.morningFile());
            day.put("brief.sh", w.gives + "echo $$ > sh.tmp\nmv sh.tmp sh.pid\nsleep 300 &\nwait\n");
            HeldWatchdog scheduler;
            ShellScriptRunner runner(*day.brain, day.realClock, scheduler, kKeeper, {}, day.times, day.env,
                                     "/home/sam");
            runner.run(day.path("brief.sh"), false, [&day](bool r) { ++day.doneCalls, day.ok = r; });
            ASSERT_TRUE(runUntil([&] { return day.read("sh.pid").endsWith('\n'); }));
            const pid_t sh = pid_t(day.read("sh.pid").trimmed().toInt());
            switch (e.end) {
                case End::watchdog:
                    ASSERT_TRUE(scheduler.watchdog);
                    scheduler.watchdog();
                    break;
                case End::keeperKilled: {
                    const auto script = ProcTable::read(sh);
                    ASSERT_TRUE(script && script->ppid > 1 && script->ppid != ::getpid());
                    ::kill(script->ppid, SIGKILL);
                    break;
                }
                case End::scriptKilled:
                    ::kill(sh, SIGKILL);
                    break;
            }
            ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
            EXPECT_FALSE(*day.ok);
            EXPECT_EQ(day.doneCalls, 1);
            EXPECT_EQ(day.status().state, "failed");
            EXPECT_EQ(day.status().detail.toStdString(), e.detail.toStdString());
            EXPECT_EQ(day.read(day.morningFile()), earlier);
            EXPECT_FALSE(day.has(runFileOf(day))) << "the half brief stays";
        }
}

// Whatever a run leaves at its own path (WRENFIELD_OUT), and whatever is
// there when a run starts, is cleared before the run: a folder with all it
// holds (one without permissions, one deeper than a removal goes at once),
// a FIFO. The next run gives its brief, after a restart too, and nothing of
// what was cleared stays in the folder.
TEST(ScriptRunner, WhateverIsAtTheRunsPathDoesNotBlockTheNextRun) {
    const QByteArray deep =
        "p=\"$WRENFIELD_OUT\"; i=0; while [ $i -lt 40 ]; do p=\"$p/d\"; i=$((i+1)); done\n"
        "mkdir -p \"$p\" && echo x > \"$p/f\"\n";
    struct Case {
        const char *name;
        QByteArray leaves;  // what the first run's script leaves at WRENFIELD_OUT
        bool before;        // it is there as the run starts (put by the test just before it)
    };
    const Case cases[] = {
        {"a folder", "mkdir \"$WRENFIELD_OUT\"\necho x > \"$WRENFIELD_OUT/x\"\n", false},
        {"a folder holding one without permissions",
         "mkdir -p \"$WRENFIELD_OUT/locked\"\necho x > \"$WRENFIELD_OUT/locked/x\"\nchmod 000 "
         "\"$WRENFIELD_OUT/locked\"\n",
         false},
        {"a folder 40 deep", deep, false},
        {"a FIFO", "mkfifo \"$WRENFIELD_OUT\"\n", false},
        {"a folder there as the run starts", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        if (!c.before) {
            EXPECT_EQ(day.run(c.leaves + printing(kBrief)), false);
            ASSERT_TRUE(day.status().detail.contains("is not taken as the brief")) << day.status().detail.toStdString();
        }
        // The next run, made afresh as after a restart.
        day.put("brief.sh", printing(kBrief));
        day.ok.reset();
        ShellScriptRunner::Hooks hooks{[&] {
                                           if (c.before) QDir(day.dir.path()).mkpath(runFileOf(day) + "/inside");
                                       },
                                       nullptr};
        ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, hooks, day.times, day.env,
                               "/home/sam");
        next.run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
        ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
        EXPECT_TRUE(*day.ok) << day.status().detail.toStdString();
        EXPECT_EQ(day.read(day.morningFile()), kBrief);
        ASSERT_TRUE(BackgroundWrites::waitAll(60000));
        EXPECT_EQ(QDir(day.dir.path()).entryList({"*.writing.md*"}, QDir::AllEntries | QDir::System | QDir::Hidden),
                  QStringList());
    }
}

// Only what the script wrote to WRENFIELD_OUT by the time it ended is its
// brief: not one that a process it left was still writing then, not one
// changed or written after it ended (by a process that handles the stop
// request). Today's brief stays as it was, and the status says why.
TEST(ScriptRunnerEndings, OnlyWhatTheScriptWroteByItsEndIsTheBrief) {
    const QByteArray half = kBrief.left(kBrief.size() - 12);  // a title and more than 40 bytes
    const QString notTaken = "what brief.sh wrote to WRENFIELD_OUT is not taken as the brief (";
    // A process left behind that does `then` when asked to stop (the keeper asks once the script ended).
    const auto leftDoing = [](const QByteArray &then) {
        return "( trap '" + then +
               "; exit 0' TERM; touch armed; while :; do sleep 0.05; done ) &\n"
               "while [ ! -e armed ]; do sleep 0.01; done\n";
    };
    struct Case {
        const char *name;
        QByteArray script;
        QString detail;  // how it starts
    };
    const Case cases[] = {
        {"a writer left in the background, still writing",
         "( printf '%s' '" + half +
             "'; touch half; sleep 300 ) > \"$WRENFIELD_OUT\" &\n"
             "while [ ! -e half ]; do sleep 0.01; done\n",
         notTaken + "it was still being written when brief.sh ended, by PID "},
        {"appended to after the script ended",
         "printf '%s' '" + kBrief + "' > \"$WRENFIELD_OUT\"\n" + leftDoing("echo LATE JUNK >> \"$WRENFIELD_OUT\""),
         notTaken + "it changed after brief.sh ended)"},
        {"written after the script printed its brief and ended",
         printing(kBrief) + leftDoing("printf \"%s\" \"" + half + "\" > \"$WRENFIELD_OUT\""),
         notTaken + "it was written after brief.sh ended)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        day.times.grace = 600;  // what handles the stop ends by itself
        day.earlierBrief();
        const QByteArray earlier = day.read(day.morningFile());
        EXPECT_EQ(day.run(c.script), false);
        EXPECT_TRUE(day.status().detail.startsWith(c.detail)) << day.status().detail.toStdString();
        EXPECT_EQ(day.read(day.morningFile()), earlier);
        EXPECT_FALSE(day.has(runFileOf(day))) << "the run's file stays";
    }
}

// Killed after a good run's brief was put in place and before its status
// was saved (the evening prompt is written back in between), the next start
// finds the run "ok", the brief written or printed.
TEST(ScriptRunnerEndings, AStartAfterACrashBeforeTheStatusWasSavedFindsThePlacedBriefOk) {
    const QByteArray written = "printf '%s' '" + kBrief + "' > \"$WRENFIELD_OUT\"\n";
    for (const QByteArray &script : {written, printing(kBrief)}) {
        SCOPED_TRACE(script == written ? "written" : "printed");
        RunDay day;
        day.put("brief.sh", script);
        const QString runFile = UnfinishedBrief::pathFor(day.brain->eveningURL());
        const QStringList kept{"brief-status.json", QFileInfo(day.brain->eveningURL()).fileName(),
                               QFileInfo(runFile).fileName()};
        QHash<QString, QByteArray> atCrash;  // what a kill at that moment leaves
        ShellScriptRunner::Hooks hooks{nullptr, [&](bool evening) {
                                           if (evening) return;
                                           for (const QString &name : kept)
                                               if (day.has(name)) atCrash[name] = day.read(name);
                                       }};
        ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, kKeeper, hooks, day.times, day.env,
                                 "/home/sam");
        runner.run(day.path("brief.sh"), true, [&day](bool r) { day.ok = r; });
        ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
        ASSERT_TRUE(*day.ok) << day.status().detail.toStdString();
        ASSERT_EQ(decodeBriefStatus(atCrash.value("brief-status.json")).value_or(BriefStatus{}).state, "running");

        for (const QString &name : kept) QFile::remove(day.path(name));
        for (auto it = atCrash.begin(); it != atCrash.end(); ++it) day.put(it.key(), it.value());
        ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env, "/home/sam");
        EXPECT_EQ(day.status().state, "ok");
        EXPECT_EQ(day.status().detail, "");
        EXPECT_TRUE(day.status().finished.has_value());
        EXPECT_EQ(day.brain->briefStatus().value_or(BriefStatus{}).state, "ok");
        EXPECT_EQ(day.read(QFileInfo(day.brain->eveningURL()).fileName()), kBrief);
        EXPECT_FALSE(QFileInfo::exists(runFile)) << "the run's file stays";
    }
}
