// The brief script runner against scripts that flood, escape or outlive the
// program, and against an app folder with links, FIFOs and loose permissions.

#include "brief/background_writes.h"
#include "brief/file_write_queue.h"
#include "brief/proc_table.h"
#include "brief/pinned_signal.h"
#include "brief/tree_removal.h"
#include "brief/prompt_writer.h"
#include "brief/run_processes.h"
#include "brief/unfinished_brief.h"
#include "model/file_faults.h"
#include "platform/core/off_thread.h"
#include "run_day.h"
#include "support/open_descriptors.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kMiB = 1 << 20;

qint64 sizeOf(const RunDay &d, const QString &name) { return QFileInfo(d.path(name)).size(); }

// Starts the script and returns at once (the test waits for what it asserts).
void start(RunDay &d, const QByteArray &script) {
    d.put("brief.sh", script);
    d.runner = std::make_unique<ShellScriptRunner>(*d.brain, d.realClock, d.scheduler, kKeeper,
                                                   ShellScriptRunner::Hooks{}, d.times, d.env, "/home/sam");
    d.runner->run(d.path("brief.sh"), false, [&d](bool r) { ++d.doneCalls, d.ok = r; });
}

// The pid the script wrote to `name`, once it is there.
QByteArray pidFrom(RunDay &d, const QString &name) {
    runUntil([&] { return d.read(name).endsWith('\n'); });
    return d.read(name).trimmed();
}

// Starts a run whose script leaves a process of another session running: its
// pid and the line ("PID START") the record lists it by; none when it ended at once.
std::optional<std::pair<QByteArray, QByteArray>> startEscaped(RunDay &d) {
    d.times.poll = 0.02;
    start(d, "setsid sleep 300 &\necho $! > escaped.pid\nwait\n");
    const QByteArray pid = pidFrom(d, "escaped.pid");
    const auto entry = ProcTable::read(pid_t(pid.toInt()));
    if (!entry) return std::nullopt;
    return std::pair{pid, pid + ' ' + QByteArray::number(entry->start)};
}

// The run's mark as its processes carry it, from the record's group line.
std::string recordedMark(const RunDay &d) {
    for (const QByteArray &line : d.read(ShellScriptRunner::recordName()).split('\n'))
        if (line.startsWith("group ") && line.count(' ') == 4)
            return std::string(RunProcesses::markName) + '=' + line.split(' ').last().toStdString();
    return {};
}

// The program started as the keeper of the app folder's brief.sh (a grace of
// 300 ms, a look every 50 ms) without a runner: the test is the program and
// holds the program's end of the control socket. The run's processes carry
// `mark` as a runner's would carry its own.
struct TestKeeper {
    // `keeper`: the program, or one that runs it.
    explicit TestKeeper(const RunDay &d, const QString &keeper = kKeeper, const char *graceMs = "300") {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        const QByteArray program = QFile::encodeName(keeper), script = QFile::encodeName(d.path("brief.sh"));
        const QByteArray end = QByteArray::number(pair[1]), folder = QFile::encodeName(d.dir.path());
        QByteArrayList variables;
        for (char **e = environ; *e; ++e) variables << *e;
        variables << QByteArray::fromStdString(mark);
        std::vector<char *> envp;
        for (QByteArray &v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::fcntl(pair[1], F_SETFD, 0);
            if (::chdir(folder.constData()) != 0) ::_exit(127);
            char *const argv[] = {const_cast<char *>(program.constData()),
                                  const_cast<char *>("--brief-keeper"),
                                  const_cast<char *>(end.constData()),
                                  const_cast<char *>(graceMs),
                                  const_cast<char *>("50"),
                                  const_cast<char *>(script.constData()),
                                  nullptr};
            ::execve(program.constData(), argv, envp.data());
            ::_exit(127);
        }
        ::close(pair[1]);
        programEnd = pair[0];
    }
    ~TestKeeper() {
        closeProgramEnd();
        reap();
    }

    // Reads what it says until `enough` holds (or its end closed, or `ms` passed).
    bool hearUntil(const std::function<bool()> &enough, int ms = 10000) {
        return runUntil(
                   [&] {
                       char buf[4096];
                       ssize_t n;
                       while ((n = ::recv(programEnd, buf, sizeof buf, MSG_DONTWAIT)) > 0) said.append(buf, n);
                       closed = closed || n == 0;
                       return enough() || closed;
                   },
                   ms) &&
               enough();
    }
    void closeProgramEnd() {
        if (programEnd >= 0) ::close(programEnd);
        programEnd = -1;
    }
    // Waits up to 10 s for it to end, then kills it; true when it ended by
    // itself, its wait status in `how`.
    bool reap(int *how = nullptr) {
        if (pid <= 0) return ended;
        int status = 0;
        runUntil([&] { return ended = ended || ::waitpid(pid, &status, WNOHANG) == pid; }, 10000);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -pid;  // reaped
        if (how) *how = status;
        return ended;
    }

    // The script as it said it started: pid and start time.
    std::optional<std::pair<pid_t, unsigned long long>> script() const {
        const QList<QByteArray> words = said.left(said.indexOf('\n')).split(' ');
        if (words.size() != 3 || words[0] != "script") return std::nullopt;
        return std::pair{pid_t(words[1].toInt()), words[2].toULongLong()};
    }

    const std::string mark = std::string(RunProcesses::markName) + "=test-" + std::to_string(::getpid());
    pid_t pid = 0;
    int programEnd = -1;
    QByteArray said;      // everything it said so far
    bool closed = false;  // it closed its end
    bool ended = false;   // it ended by itself
};

// Waits until the other end of the socket `fd` has read everything sent on it.
bool readByThePeer(int fd) {
    return runUntil(
        [fd] {
            int unread = -1;
            return ::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0;
        },
        10000);
}

// The program's side of a run whose keeper the test speaks for: `keeper` is
// the keeper's end of the control socket, and the run has begun.
struct SpokenRun {
    SpokenRun() {
        ensureApplication();
        if (!run.open()) return;
        keeper = ::dup(run.keeperEnd());
        run.begin(::getpid());
    }
    ~SpokenRun() {
        run.finish();
        if (keeper >= 0) ::close(keeper);
    }
    QTemporaryDir dir;
    RunProcesses run{dir.filePath("run.pids")};
    int keeper = -1;
};

// Runs `f` when it goes: what a test started ends however the test ends.
struct AtEnd {
    std::function<void()> f;
    ~AtEnd() { f(); }
};

// Removals of folders (BackgroundWrites::removeTree) held until the test lets
// them go or they are dropped; each path asked is noted. Once it goes,
// removals are TreeRemoval's again.
struct HeldRemovals {
    HeldRemovals() {
        BackgroundWrites::setTreeRemover([this](const char *path, const std::function<bool()> &goOn) {
            std::unique_lock lock(mutex);
            asked.push_back(path);
            // Dropped removals say so through goOn alone: it is looked at now and then.
            while (!go && goOn()) letGo.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            return goOn() && TreeRemoval::remove(path, {goOn, nullptr});
        });
    }
    ~HeldRemovals() {
        release();
        BackgroundWrites::waitAll(60000);
        BackgroundWrites::setTreeRemover({});
    }
    void release() {
        std::lock_guard lock(mutex);
        go = true;
        letGo.notify_all();
    }
    std::vector<std::string> paths() {
        std::lock_guard lock(mutex);
        return asked;
    }

    std::mutex mutex;
    std::condition_variable letGo;
    bool go = false;
    std::vector<std::string> asked;
};

// Whether the run's record is gone once every write and removal of it is done.
bool recordGone(const RunDay &d) { return BackgroundWrites::waitAll(10000) && !d.has(ShellScriptRunner::recordName()); }

// Once the run's record lists `held`, the keeper it names (listed first); 0 if it never did.
pid_t keeperHolding(RunDay &d, const QByteArray &held) {
    if (!runUntil([&] { return d.read(ShellScriptRunner::recordName()).contains(held); }, 10000)) return 0;
    const QList<QByteArray> lines = d.read(ShellScriptRunner::recordName()).split('\n');
    return lines.size() > 1 ? pid_t(lines[1].split(' ').first().toInt()) : 0;
}

#ifndef WF_HIDDEN
#error "WF_HIDDEN names the process that keeps its environment from other processes"
#endif

// A command as a user without privileges runs it: for root, with no
// capabilities (setpriv), so that an environment kept from others cannot be
// read; none when it cannot be run so.
std::optional<QStringList> unprivileged(const QStringList &command) {
    if (::geteuid() != 0) return command;
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) return std::nullopt;
    return QStringList{setpriv, "--inh-caps=-all", "--bounding-set=-all"} + command;
}

// A process group of the test's own in its session, as a crashed run leaves
// it once its leader (the script) has ended: a member for each letter of
// `kinds`, started without privileges with the run's mark `mark` in the
// environment: 'm' carries it, 'c' cleared its environment (env -i), 'h'
// carries it but keeps it from other processes (not dumpable). Killed when
// it goes.
struct LeftGroup {
    LeftGroup(RunDay &d, const std::string &kinds, const QByteArray &mark) {
        QString script;
        for (const char k : kinds)
            script += QString(k == 'm'   ? "sleep 300"
                              : k == 'c' ? "env -i sleep 300"
                                         : "'" WF_HIDDEN "'") +
                      " &\necho $! >> group.tmp\n";
        script += "mv group.tmp group.pid\n";
        const auto command = unprivileged({"/bin/sh", "-c", script});
        if (!command) return;
        QProcess leader;
        leader.setWorkingDirectory(d.dir.path());
        leader.setChildProcessModifier([] { ::setpgid(0, 0); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(RunProcesses::markName, mark);
        leader.setProcessEnvironment(env);
        leader.start(command->first(), command->mid(1));
        if (!leader.waitForStarted()) return;
        group = pid_t(leader.processId());
        if (const auto e = ProcTable::read(group)) leaderStart = e->start;
        if (!leader.waitForFinished(10000)) return;
        for (const QByteArray &pid : d.read("group.pid").split('\n'))
            if (const auto e = ProcTable::read(pid_t(pid.toInt())); e && !pid.isEmpty() && e->pgrp == group)
                members.push_back({e->pid, e->start});
    }
    ~LeftGroup() {
        for (const PinnedSignal::Pinned &m : members) PinnedSignal::send(m.pid, m.start, SIGKILL);
    }
    // The record's line of the group, with `mark`.
    QByteArray line(const QByteArray &mark) const {
        return "group " + QByteArray::number(group) + ' ' + QByteArray::number(::getsid(0)) + ' ' +
               QByteArray::number(leaderStart) + ' ' + mark + '\n';
    }

    pid_t group = 0;
    unsigned long long leaderStart = 0;
    std::vector<PinnedSignal::Pinned> members;
};

}  // namespace

// The output, the errors and the brief each have a limit; passing one kills
// every process of the run at once, and the run fails with the reason.
TEST(ScriptRunnerLimits, AFloodIsCutAtItsLimitAndTheRunFailsWithTheReason) {
    const QString noBrief =
        "brief.sh didn't print a brief of more than 40 characters (what it printed is in brief.out)";
    struct Case {
        const char *name;
        QByteArray script;  // writes the flooding process's pid to flood.pid
        QString detail;
        QString file;  // the file the flood went to,
        qint64 size;   // and its size afterwards (-1: none)
    };
    const QList<Case> cases = {
        {"the output", "echo $$ > flood.pid\nexec yes\n", "it printed more than 4 MiB to brief.out and was stopped",
         "brief.out", 4 * kMiB},
        {"the errors", "echo $$ > flood.pid\nexec yes >&2\n", "it printed more than 4 MiB to brief.log and was stopped",
         "brief.log", 4 * kMiB},
        {"the output of a process in a session of its own", "setsid yes &\necho $! > flood.pid\nwait\n",
         "it printed more than 4 MiB to brief.out and was stopped", "brief.out", 4 * kMiB},
        {"an output of exactly the limit", "echo $$ > flood.pid\nhead -c 4194304 /dev/zero | tr '\\0' x\n", noBrief,
         "brief.out", 4 * kMiB},
        {"an output one byte over the limit", "echo $$ > flood.pid\nhead -c 4194305 /dev/zero | tr '\\0' x\n",
         "it printed more than 4 MiB to brief.out and was stopped", "brief.out", 4 * kMiB},
        {"the brief", "echo $$ > flood.pid\nexec yes > \"$WRENFIELD_OUT\"\n",
         "its brief grew past 64 MiB and it was stopped", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        ASSERT_EQ(day.run(c.script), false);
        EXPECT_EQ(day.doneCalls, 1);
        EXPECT_EQ(day.status().state, "failed");
        EXPECT_EQ(day.status().detail, c.detail);
        if (!c.file.isEmpty()) EXPECT_EQ(sizeOf(day, c.file), c.size);
        EXPECT_FALSE(day.has(day.morningFile()));
        EXPECT_TRUE(gone(day.read("flood.pid")));
        EXPECT_TRUE(recordGone(day)) << "the run's record stays";
    }
}

// A brief the reader would refuse to show is no brief, whether the script
// wrote it or printed it: exactly the reader's limit is taken, one byte more
// fails with the reason and today's brief stays as it was.
TEST(ScriptRunnerLimits, ABriefOverTheReadersLimitFails) {
    constexpr qint64 limit = 256 * 1024;
    const QString tooLarge = "its brief is larger than 256 KiB, more than can be shown";
    // A title line and x's up to `size` bytes, with the final line break.
    auto brief = [](qint64 size) {
        return "{ printf '# '; head -c " + QByteArray::number(size - 3) + " /dev/zero | tr '\\0' x; echo; }";
    };
    struct Case {
        const char *name;
        QByteArray script;
        qint64 size;
        QString detail;  // empty: ok
    };
    const Case cases[] = {
        {"written, at the limit", brief(limit) + " > \"$WRENFIELD_OUT\"\n", limit, ""},
        {"written, one byte over", brief(limit + 1) + " > \"$WRENFIELD_OUT\"\n", limit + 1, tooLarge},
        {"printed, at the limit", brief(limit) + "\n", limit, ""},
        {"printed, one byte over", brief(limit + 1) + "\n", limit + 1, tooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        day.earlierBrief();
        const QByteArray earlier = day.read(day.morningFile());
        ASSERT_EQ(day.run(c.script), c.detail.isEmpty()) << day.status().detail.toStdString();
        EXPECT_EQ(day.status().detail, c.detail);
        if (c.detail.isEmpty())
            EXPECT_EQ(QFileInfo(day.brain->briefingURL()).size(), c.size);
        else
            EXPECT_EQ(day.read(day.morningFile()), earlier);
    }
}

// On a full disk (here a file-size limit) the output cannot be written: the
// run is stopped and fails with the reason, and the status says so.
TEST(ScriptRunnerLimits, OutputThatCannotBeWrittenStopsTheRunAndFailsIt) {
    ensureApplication();
    const int result = inChildWithFileSizeLimit(256 * 1024, [] {
        RunDay day;
        if (day.run("echo $$ > flood.pid\nexec yes\n") != false) return 1;
        const QString detail = day.status().detail;
        if (detail != "brief.out could not be written (File too large), so it was stopped") {
            std::fprintf(stderr, "detail: %s\n", qPrintable(detail));
            return 2;
        }
        if (day.status().state != "failed") return 3;
        if (!gone(day.read("flood.pid"))) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

#ifndef WF_HEADLESS
#error "WF_HEADLESS names the process whose first thread ends while another runs on"
#endif

// Whatever ends the run, nothing the script started runs on: not a child
// that ignores the stop request, not one that left the script's process
// group and session and lost its parent, whatever it kept of the run's
// environment (all of it, all but the run's variables, nothing), nor one
// whose first thread ended while another runs on.
TEST(ScriptRunnerEscapes, NothingTheScriptStartedOutlivesTheRun) {
    const QByteArray starts =
        "trap '' TERM\n"
        "( setsid sleep 300 & echo $! > escaped.pid )\n"
        "( unset WRENFIELD_DIR WRENFIELD_OUT WRENFIELD_KIND; setsid sleep 300 & echo $! > unmarked.pid )\n"
        "( env -i setsid sleep 300 & echo $! > bare.pid )\n"
        "( " WF_HEADLESS
        " & echo $! > headless.pid )\n"
        "sleep 300 &\necho $! > child.pid\n";
    struct Case {
        const char *name;
        QByteArray tail;
        RunnerTimes times;
        bool quit;  // the program quits during the run
    };
    const Case cases[] = {
        {"the script ends", printing(kBrief), {600, 0.3, 0.05}, false},
        {"the watchdog stops it", "wait\n", {10.0, 0.3, 0.05}, false},  // room to start on a loaded machine
        {"the program quits", "wait\n", {}, true},
    };
    const char *pidFiles[] = {"escaped.pid", "unmarked.pid", "bare.pid", "headless.pid", "child.pid"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        day.times = c.times;
        start(day, starts + c.tail);
        QList<QByteArray> pids;
        for (const char *f : pidFiles) {
            pids << pidFrom(day, f);
            ASSERT_FALSE(pids.last().isEmpty()) << f;
        }
        if (c.quit)
            day.runner.reset();
        else
            ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
        auto allGone = [&] {
            return std::all_of(pids.begin(), pids.end(), [](const QByteArray &p) { return gone(p); });
        };
        EXPECT_TRUE(runUntil(allGone));
        for (qsizetype i = 0; i < pids.size(); ++i) EXPECT_TRUE(gone(pids[i])) << pidFiles[i] << " outlived the run";
    }
}

// Two thousand children running at a quit are all stopped.
TEST(ScriptRunnerEscapes, TwoThousandChildrenAreAllStoppedAtAQuit) {
    RunDay day;
    start(day,
          "i=0; while [ $i -lt 2000 ]; do sleep 300 & echo $! >> kids.txt; i=$((i+1)); done\n"
          "mv kids.txt kids.pid\nwait\n");
    // A loaded machine starts them slowly: the wait is for the file, the limit only a guard.
    ASSERT_TRUE(runUntil([&] { return day.has("kids.pid"); }, 600000));
    const QList<QByteArray> kids = day.read("kids.pid").trimmed().split('\n');
    ASSERT_EQ(kids.size(), 2000);
    day.runner.reset();
    EXPECT_EQ(std::count_if(kids.begin(), kids.end(), [](const QByteArray &p) { return !gone(p); }), 0);
}

// While a run lasts its processes are recorded by pid and start time, the
// one that left the script's session included.
TEST(ScriptRunnerEscapes, TheRecordListsTheRunsProcessesWhileItRuns) {
    RunDay day;
    const auto escaped = startEscaped(day);
    ASSERT_TRUE(escaped);
    const auto &[pid, line] = *escaped;
    EXPECT_TRUE(runUntil([&] { return day.read(ShellScriptRunner::recordName()).contains(line); }, 10000))
        << day.read(ShellScriptRunner::recordName()).toStdString();
    EXPECT_TRUE(day.read(ShellScriptRunner::recordName())
                    .startsWith("boot " + QByteArray::fromStdString(ProcTable::bootId()) + "\n"));
    day.runner.reset();
    EXPECT_TRUE(runUntil([&] { return gone(pid); }, 5000));
}

// The record lists the keeper from its start on, before it said anything: a
// program killed soon after leaves what stops the run behind.
TEST(ScriptRunnerEscapes, TheRecordListsTheKeeperFromItsStart) {
    RunDay day;
    start(day, "exec sleep 300\n");
    // No event is handled: the record is written off the event loop.
    ASSERT_TRUE(BackgroundWrites::waitAll(10000));
    const QList<QByteArray> lines = day.read(ShellScriptRunner::recordName()).split('\n');
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "boot " + QByteArray::fromStdString(ProcTable::bootId()));
    const QList<QByteArray> keeper = lines[1].split(' ');
    ASSERT_EQ(keeper.size(), 2);
    const auto e = ProcTable::read(pid_t(keeper[0].toInt()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ppid, ::getpid());
    EXPECT_EQ(QByteArray::number(e->start), keeper[1]);
    EXPECT_EQ(::getpgid(e->pid), e->pid) << "a signal to the program's group is the program's to handle";
    day.runner.reset();
}

// A keeper killed during a run stops nothing: what it last said it held is
// killed by the program, a process that left the script's session included.
TEST(ScriptRunnerEscapes, WhatAKilledKeeperHeldIsKilled) {
    RunDay day;
    const auto escaped = startEscaped(day);
    ASSERT_TRUE(escaped);
    const auto &[pid, held] = *escaped;
    const pid_t keeper = keeperHolding(day, held);
    ASSERT_GT(keeper, 1);
    ::kill(keeper, SIGKILL);
    ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
    EXPECT_FALSE(*day.ok);
    EXPECT_TRUE(runUntil([&] { return gone(pid); }, 10000)) << "what the keeper held outlived it";
    if (!gone(pid)) ::kill(pid_t(pid.toInt()), SIGKILL);
}

// A keeper that does not end at a quit (here it is stopped) is waited for a
// while; then it is killed, and what it last said it held is killed by the
// program, a process that left the script's session included.
TEST(ScriptRunnerEscapes, WhatAStoppedKeeperHeldIsKilledAtAQuit) {
    RunDay day;
    const auto escaped = startEscaped(day);
    ASSERT_TRUE(escaped);
    const auto &[pid, held] = *escaped;
    const pid_t keeper = keeperHolding(day, held);
    ASSERT_GT(keeper, 1);
    ASSERT_EQ(::kill(keeper, SIGSTOP), 0);
    ASSERT_TRUE(runUntil(
        [&] {
            const auto e = ProcTable::read(keeper);
            return e && e->state == 'T';
        },
        10000));
    testing::internal::CaptureStderr();
    day.runner.reset();  // the program quits
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("QProcess: Destroyed"), std::string::npos) << "the keeper was left running: " << said;
    EXPECT_TRUE(runUntil([&] { return gone(pid); }, 10000)) << "what the stopped keeper held outlived the quit";
    if (!gone(pid)) ::kill(pid_t(pid.toInt()), SIGKILL);
}

#ifndef WF_TITLE_DAEMON
#error "WF_TITLE_DAEMON names the daemon that writes its title over its environment"
#endif

// What the program starts itself while a run lasts is never the run's,
// whatever its environment: a daemon with a fresh environment, one that
// wrote its title over its environment and a plain one outlive the run's
// end and a quit, and never come under the program. What the script left
// running does not outlive either.
TEST(ScriptRunnerEscapes, WhatTheProgramStartsDuringARunIsNeverTheRuns) {
    struct Case {
        const char *name;
        bool quit;
    };
    const Case cases[] = {{"the run ends", false}, {"the program quits", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        day.times = {600, 0.3, 0.05};
        start(day,
              "trap '' TERM\n( setsid sleep 300 & echo $! > escaped.pid )\n"
              "i=0; while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n" +
                  printing(kBrief));
        const QByteArray escaped = pidFrom(day, "escaped.pid");
        // The program opens what the user asks for (an editor, and what it leaves running).
        auto daemon = [&](const QString &name, const QString &exec) {
            return QProcess::startDetached(
                "/bin/sh", {"-c", "echo $$ > " + name + ".tmp && mv " + name + ".tmp " + name + ".pid && exec " + exec},
                day.dir.path());
        };
        ASSERT_TRUE(daemon("fresh", "env -i sleep 300"));
        ASSERT_TRUE(daemon("plain", "sleep 300"));
        ASSERT_TRUE(QProcess::startDetached(WF_TITLE_DAEMON, {day.path("title.pid")}));
        const char *own[] = {"fresh.pid", "plain.pid", "title.pid"};
        QList<QByteArray> pids;
        for (const char *f : own) pids << pidFrom(day, f);
        if (c.quit) {
            day.runner.reset();
        } else {
            day.put("go", "");
            ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
            EXPECT_EQ(day.ok, true);
        }
        EXPECT_TRUE(runUntil([&] { return gone(escaped); }));
        for (qsizetype i = 0; i < pids.size(); ++i) {
            EXPECT_FALSE(gone(pids[i])) << own[i] << " was taken for the run's";
            const auto e = ProcTable::read(pid_t(pids[i].toInt()));
            EXPECT_TRUE(e && e->ppid != ::getpid()) << own[i] << " came under the program";
        }
        for (const QByteArray &pid : pids) ::kill(pid_t(pid.toInt()), SIGKILL);
    }
}

// Whatever ends under the keeper is reaped while the run lasts: an orphan of
// the script leaves no zombie behind.
TEST(ScriptRunnerEscapes, AnOrphanThatEndsUnderTheKeeperIsReaped) {
    RunDay day;
    start(day,
          "( sh -c 'echo $$ > orphan.tmp; mv orphan.tmp orphan.pid; sleep 0.2' & )\n"
          "i=0; while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
    const QByteArray orphan = pidFrom(day, "orphan.pid");
    ASSERT_FALSE(orphan.isEmpty());
    EXPECT_TRUE(runUntil([&] { return !QFileInfo::exists("/proc/" + orphan); }, 10000)) << "it stays a zombie";
    EXPECT_FALSE(day.ok.has_value()) << "the run ended first";
    day.put("go", "");
    EXPECT_TRUE(runUntil([&] { return day.ok.has_value(); }));
}

// The keeper tells what it holds when that changes, not at each look: while
// the script sleeps (many looks) it is reported once, and no report repeats
// the one before it, up to the end of the run.
TEST(ScriptRunnerEscapes, TheKeeperReportsOnlyWhatChanged) {
    RunDay day;
    day.put("brief.sh", "sleep 1\n");
    TestKeeper keeper(day);
    ASSERT_GT(keeper.pid, 0);
    keeper.hearUntil([&] { return keeper.closed; }, 60000);
    const QByteArray said = keeper.said;
    keeper.closeProgramEnd();
    int how = 0;
    ASSERT_TRUE(keeper.closed) << said.toStdString();
    ASSERT_TRUE(keeper.reap(&how));
    EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0);
    const QList<QByteArray> reports = said.split('\n');
    ASSERT_GE(reports.size(), 3) << said.toStdString();  // the script and its sleep, then nothing
    EXPECT_EQ(reports.last(), "");
    for (qsizetype i = 1; i + 1 < reports.size(); ++i)
        EXPECT_NE(reports[i], reports[i - 1]) << "report " << i << " repeats the one before:\n" << said.toStdString();
}

// The keeper learns that the program went from its control socket alone (a
// program that set no death signal): it stops everything of the run and ends.
TEST(ScriptRunnerEscapes, AKeeperWhoseProgramWentStopsTheRun) {
    RunDay day;
    day.put("brief.sh", "sleep 300 &\necho $! > kid.tmp\nmv kid.tmp kid.pid\nwait\n");
    TestKeeper keeper(day);
    ASSERT_GT(keeper.pid, 0);
    const QByteArray kid = pidFrom(day, "kid.pid");
    ASSERT_FALSE(kid.isEmpty());
    // Once it said it holds the script and the child alone, it has nothing
    // more to say: the closed socket is seen while reading, not while telling.
    ASSERT_TRUE(keeper.hearUntil([&] {
        const QList<QByteArray> lines = keeper.said.split('\n');
        const QList<QByteArray> last = lines.size() < 2 ? QList<QByteArray>() : lines[lines.size() - 2].split(' ');
        return last.size() == 5 && last[3] == kid;
    })) << keeper.said.toStdString();
    keeper.closeProgramEnd();  // the program goes
    EXPECT_TRUE(runUntil([&] { return gone(kid); }, 10000)) << "the run outlived its program";
    if (!gone(kid)) ::kill(pid_t(kid.toInt()), SIGKILL);
    EXPECT_TRUE(keeper.reap()) << "the keeper did not end";
}

// A keeper whose program died stops the run even while the program's end of
// the control socket lives on in another process (here a child the program
// forked and that never ran anything else).
TEST(ScriptRunnerEscapes, AKeeperStopsWhenItsProgramDiesThoughItsSocketLivesOn) {
    RunDay day;
    day.put("brief.sh", "echo $$ > sh.tmp\nmv sh.tmp sh.pid\nsleep 300\n");
    ASSERT_EQ(day.runInAProgramKilledOnce("sh.pid", true), SIGKILL);
    const pid_t holder = pid_t(day.read("holder.pid").trimmed().toInt());
    ASSERT_GT(holder, 1);
    const QByteArray script = day.read("sh.pid").trimmed();
    ASSERT_FALSE(script.isEmpty());
    EXPECT_TRUE(runUntil([&] { return gone(script); }, 10000)) << "the run outlived its program";
    if (holder > 0) ::kill(holder, SIGKILL);
    if (!gone(script)) ::kill(-pid_t(script.toInt()), SIGKILL);
}

// The child that holds a killed program's end of the keeper's socket never
// outlives the test that started the program (here a shell that plays the
// test): it ends with that test, and is never made once that test has
// ended, also when it ended before the program looked.
TEST(ScriptRunnerEscapes, TheSocketsHolderNeverOutlivesTheTest) {
    struct Case {
        const char *name;
        QByteArray afterStart;  // what the test does once it started the program
        bool made;
    };
    const Case cases[] = {
        {"the test ends once the holder is made", "while [ ! -e holder.pid ]; do sleep 0.01; done\n", true},
        {"the test ends at once", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        day.put("brief.sh", "echo $$ > sh.tmp\nmv sh.tmp sh.pid\nsleep 300\n");
        QProcess test;
        test.setWorkingDirectory(day.dir.path());
        test.start("/bin/sh", {"-c", "\"$0\" \"$@\" --hold $$ &\n" + c.afterStart, WF_KILLED_PROGRAM, kKeeper,
                               day.dir.path(), "sh.pid", "0.3", "0.05"});
        ASSERT_TRUE(test.waitForFinished(60000));
        ASSERT_TRUE(runUntil([&] { return day.read("holder.pid").endsWith('\n'); }));
        const pid_t holder = pid_t(day.read("holder.pid").trimmed().toInt());
        const auto h = ProcTable::read(holder);
        const AtEnd cleanUp{[&] {
            if (h) PinnedSignal::send(holder, h->start, SIGKILL);
        }};
        EXPECT_EQ(holder > 1, c.made);
        if (holder > 1) EXPECT_TRUE(runUntil([&] { return gone(QByteArray::number(holder)); }, 10000));
        EXPECT_TRUE(runUntil([&] { return gone(day.read("sh.pid")); }, 10000)) << "the run outlived its program";
    }
}

// A TERM, HUP or INT to the keeper stops the run as a stop from the program
// does: everything it holds ends, a process of another session included, and
// the keeper ends by itself.
TEST(ScriptRunnerEscapes, AKeeperStopsTheRunOnTermHangupOrInterrupt) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        RunDay day;
        day.put("brief.sh", "setsid sleep 300 &\necho $! > kid.tmp\nmv kid.tmp kid.pid\nwait\n");
        TestKeeper keeper(day);
        ASSERT_GT(keeper.pid, 0);
        const QByteArray kid = pidFrom(day, "kid.pid");
        ASSERT_FALSE(kid.isEmpty());
        ASSERT_TRUE(keeper.hearUntil([&] { return keeper.said.contains(' ' + kid + ' '); }))
            << keeper.said.toStdString();
        ASSERT_EQ(::kill(keeper.pid, sig), 0);
        EXPECT_TRUE(runUntil([&] { return gone(kid); }, 10000)) << "the run outlived the signal";
        if (!gone(kid)) ::kill(pid_t(kid.toInt()), SIGKILL);
        int how = 0;
        EXPECT_TRUE(keeper.reap(&how) && WIFEXITED(how)) << "the keeper was ended by the signal: " << how;
    }
}

// An unfinished line longer than any command is dropped once read, so a
// command that follows it is heard.
TEST(ScriptRunnerEscapes, AKeeperHearsAStopAfterAnUnfinishedLineLongerThanAnyCommand) {
    RunDay day;
    day.put("brief.sh", "echo $$ > sh.tmp\nmv sh.tmp sh.pid\nexec sleep 300\n");
    TestKeeper keeper(day);
    ASSERT_GT(keeper.pid, 0);
    const QByteArray script = pidFrom(day, "sh.pid");
    ASSERT_FALSE(script.isEmpty());
    const auto sendAll = [&](const QByteArray &text) {
        ASSERT_EQ(::send(keeper.programEnd, text.constData(), size_t(text.size()), MSG_NOSIGNAL), text.size());
        ASSERT_TRUE(readByThePeer(keeper.programEnd));
    };
    sendAll(QByteArray(100, 'x'));
    sendAll("stop\n");
    EXPECT_TRUE(runUntil([&] { return gone(script); }, 10000)) << "the stop was not heard";
    if (!gone(script)) ::kill(pid_t(script.toInt()), SIGKILL);
}

// A signal by pin reaches the recorded process alone: a pid whose process
// started at another time than recorded, or a process that is gone, is not
// signalled.
TEST(ScriptRunnerEscapes, APinnedSignalNeverReachesAnotherProcess) {
    ensureApplication();
    const auto pin = [](const QString &to) { return to == "anon_inode:[pidfd]"; };
    const int pinsBefore = descriptorsOpenOn(pin);
    struct Case {
        const char *name;
        long long shift;  // added to the recorded start time
        bool sent;
    };
    const Case cases[] = {
        {"its start time", 0, true},
        {"a later start time", 1, false},
        {"an earlier start time", -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess sleeper;
        sleeper.start("sleep", {"300"});
        ASSERT_TRUE(sleeper.waitForStarted());
        const pid_t pid = pid_t(sleeper.processId());
        const auto e = ProcTable::read(pid);
        ASSERT_TRUE(e);
        EXPECT_EQ(PinnedSignal::send(pid, e->start + c.shift, SIGTERM), c.sent);
        // Then a kill that does land, waited for: the signal that ended it tells which came first.
        EXPECT_TRUE(PinnedSignal::sendAndWait(pid, e->start, SIGKILL, 10000));
        ASSERT_TRUE(sleeper.waitForFinished(10000));
        EXPECT_EQ(sleeper.exitCode(), c.sent ? SIGTERM : SIGKILL);
        EXPECT_FALSE(PinnedSignal::send(pid, e->start, SIGKILL)) << "a reaped process";
    }
    // Never init, even by its own start time (signal 0 only asks).
    const auto init = ProcTable::read(1);
    ASSERT_TRUE(init);
    EXPECT_FALSE(PinnedSignal::send(1, init->start, 0));
    EXPECT_EQ(descriptorsOpenOn(pin), pinsBefore) << "a pin is left open";
}

// A start after a crash kills what the record lists, but only a process that
// is still the one recorded: a pid now used by another process, a record of
// another boot, or a record through a link (which another program may have
// put there) names nothing.
TEST(ScriptRunnerEscapes, AStartKillsWhatACrashedRunLeftButNeverAReusedPid) {
    struct Case {
        const char *name;
        unsigned long long startShift;
        bool otherBoot;
        bool killed;
        const char *more = "";     // after the start time on its line
        bool throughLink = false;  // the record is a link to a file elsewhere
        int endedBefore = 0;       // lines of processes that have ended before its line
    };
    const Case cases[] = {
        {"the recorded process", 0, false, true},
        {"its pid, started later", 1, false, false},
        {"its pid, started earlier", static_cast<unsigned long long>(-1), false, false},
        {"a record of another boot", 0, true, false},
        {"its line with a field more", 0, false, false, " 1"},
        {"a link to a record of it", 0, false, false, "", true},
        // As a run of tens of thousands of processes leaves it, more than 256 KiB.
        {"the last line of a long record", 0, false, true, "", false, 40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        QTemporaryDir elsewhere;
        QProcess left;
        left.start("sleep", {"300"});
        ASSERT_TRUE(left.waitForStarted());
        const pid_t pid = pid_t(left.processId());
        const auto entry = ProcTable::read(pid);
        ASSERT_TRUE(entry);
        const QByteArray boot =
            c.otherBoot ? "00000000-0000-0000-0000-000000000000" : QByteArray::fromStdString(ProcTable::bootId());
        QByteArray record = "boot " + boot + "\n1 1\n";
        for (int i = 0; i < c.endedBefore; ++i)
            record += QByteArray::number(5000000 + i) + " 1\n";  // above any pid the kernel hands out
        record += QByteArray::number(pid) + ' ' + QByteArray::number(entry->start + c.startShift) + c.more + "\n";
        if (c.throughLink) {
            QFile f(elsewhere.filePath("record"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(record) == record.size());
            f.close();
            ASSERT_TRUE(QFile::link(f.fileName(), day.path(ShellScriptRunner::recordName())));
        } else {
            day.put(ShellScriptRunner::recordName(), record);
        }
        testing::internal::CaptureStderr();
        ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env,
                                 "/home/sam");
        runUntil([&] { return !runner.stoppingLeftovers(); });
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.killed)
            EXPECT_TRUE(runUntil([&] { return left.state() == QProcess::NotRunning; }, 10000));
        else
            EXPECT_FALSE(gone(QByteArray::number(pid)));
        EXPECT_FALSE(QFileInfo(day.path(ShellScriptRunner::recordName())).isSymLink());
        EXPECT_FALSE(day.has(ShellScriptRunner::recordName()));
        EXPECT_EQ(said, c.killed ? "wrenfield: stopped 1 process that an earlier brief run left running\n" : "");
        left.kill();
        left.waitForFinished();
    }
}

// A start after a crash kills the run's process group only while it is the
// run's: while its leader (whose pid is the group's number) is the recorded
// script, all of it; once the leader is gone (the number is free again once
// the group's processes have all ended, for anyone's job), only what carries
// the run's mark. A leader of another start is someone else's job in a group
// of its own; a record line without the leader's start time names nothing,
// and one without the mark (an older record) only the group of a live leader.
TEST(ScriptRunnerEscapes, AStartKillsTheRunsGroupOnlyWhileItIsTheRuns) {
    enum class Leader { recorded, otherStart, gone };
    enum class Line { whole, withoutMark, withoutStart };
    struct Case {
        const char *name;
        Leader leader;
        const char *carries;  // the mark in the group's environment (none: nullptr); the record's is "f00d"
        Line line;
        bool killed;
    };
    const Case cases[] = {
        {"its leader, the recorded script", Leader::recorded, nullptr, Line::whole, true},
        {"its leader started at another time", Leader::otherStart, "f00d", Line::whole, false},
        {"its leader gone, a member with the run's mark", Leader::gone, "f00d", Line::whole, true},
        {"its leader gone, a member without a mark (a job that took the number)", Leader::gone, nullptr, Line::whole,
         false},
        {"its leader gone, a member with a longer mark", Leader::gone, "f00d0", Line::whole, false},
        {"its leader gone, a member with a shorter mark", Leader::gone, "f00", Line::whole, false},
        {"its leader gone, a line without the mark", Leader::gone, "f00d", Line::withoutMark, false},
        {"its leader, a line without the mark", Leader::recorded, nullptr, Line::withoutMark, true},
        {"a line without the leader's start time", Leader::recorded, "f00d", Line::withoutStart, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        // A group of the test's own: a sleep that leads it, or one left in it by a leader that ended.
        QProcess leader;
        leader.setChildProcessModifier([] { ::setpgid(0, 0); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(RunProcesses::markName);
        if (c.carries) env.insert(RunProcesses::markName, c.carries);
        leader.setProcessEnvironment(env);
        if (c.leader == Leader::gone)
            leader.start("/bin/sh", {"-c", "sleep 300 & echo $$ $! > " + day.path("group.tmp") + "; mv " +
                                               day.path("group.tmp") + " " + day.path("group.pid")});
        else
            leader.start("sleep", {"300"});
        ASSERT_TRUE(leader.waitForStarted());
        const pid_t group = pid_t(leader.processId());
        const auto e = ProcTable::read(group);
        ASSERT_TRUE(e);
        const unsigned long long leaderStart = e->start;
        pid_t member = group;
        if (c.leader == Leader::gone) {
            ASSERT_TRUE(leader.waitForFinished(10000));
            member = pid_t(pidFrom(day, "group.pid").split(' ').value(1).toInt());
        }
        const auto m = ProcTable::read(member);
        ASSERT_TRUE(m && m->pgrp == group);
        QByteArray line = "group " + QByteArray::number(group) + ' ' + QByteArray::number(::getsid(0));
        if (c.line != Line::withoutStart)
            line += ' ' + QByteArray::number(leaderStart + (c.leader == Leader::otherStart ? 1 : 0));
        if (c.line == Line::whole) line += " f00d";
        day.put(ShellScriptRunner::recordName(),
                "boot " + QByteArray::fromStdString(ProcTable::bootId()) + "\n1 1\n" + line + "\n");
        ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env,
                                 "/home/sam");
        ASSERT_TRUE(runUntil([&] { return !runner.stoppingLeftovers(); }));
        const QByteArray pid = QByteArray::number(member);
        if (c.killed)
            EXPECT_TRUE(runUntil([&] { return gone(pid); }, 10000)) << "the run's group lives on";
        else
            EXPECT_FALSE(gone(pid)) << "someone else's group was killed";
        PinnedSignal::send(member, m->start, SIGKILL);
        leader.waitForFinished(10000);
    }
}

// After a crash of the program and the keeper, with the script gone, the
// run's process group is the run's as a whole while one of its processes is
// known as the run's (it carries the run's mark, or the record lists it by
// its start time): a group's number is not handed out again while any
// process has it. Its processes that no record lists are killed with it,
// though they cleared their environment or keep it from others. A group with
// no such process may be a job of the user's that took the number: a process
// of it whose environment cannot be read is left running and named in the
// crashed run's status, one without the mark is left.
TEST(ScriptRunnerEscapes, AStartKillsTheWholeGroupWhileOneOfItIsTheRuns) {
    if (!unprivileged({})) GTEST_SKIP() << "no setpriv to run without privileges";
    struct Case {
        const char *name;
        const char *kinds;  // its processes, as LeftGroup makes them
        int recorded;       // the one the record lists, -1 for none
        bool killed;        // all of them, or none
        bool hiddenNamed;   // the one that keeps its environment is named in the status
    };
    const Case cases[] = {
        {"one with the mark, one that cleared it, one that keeps it from others", "mch", -1, true, false},
        {"one the record lists and one that cleared its environment", "cc", 0, true, false},
        {"one that keeps its environment from others beside one without the mark", "hc", -1, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        const LeftGroup group(day, c.kinds, "f00d");
        ASSERT_EQ(group.members.size(), std::strlen(c.kinds));
        QByteArray record = "boot " + QByteArray::fromStdString(ProcTable::bootId()) + "\n1 1\n" + group.line("f00d");
        if (c.recorded >= 0) {
            const PinnedSignal::Pinned &m = group.members[size_t(c.recorded)];
            record += QByteArray::number(m.pid) + ' ' + QByteArray::number(m.start) + '\n';
        }
        day.put(ShellScriptRunner::recordName(), record);
        BriefStatus cut;  // as the crashed run left it
        cut.state = "running";
        cut.kind = "morning";
        cut.started = QDateTime::currentDateTimeUtc();
        cut.brief = day.brain->briefingURL();
        day.put("brief-status.json", *encodeBriefStatus(cut));

        // The next start, as a user's program runs.
        const QStringList command = *unprivileged({WF_KILLED_PROGRAM, "--next-start", kKeeper, day.dir.path(), "0.3"});
        QProcess next;
        next.setProcessChannelMode(QProcess::MergedChannels);
        next.start(command.first(), command.mid(1));
        ASSERT_TRUE(next.waitForFinished(60000));
        EXPECT_EQ(next.exitCode(), 0) << next.readAll().toStdString();
        QString named = BriefStatus::endedDetail();
        for (size_t i = 0; i < group.members.size(); ++i) {
            const QByteArray pid = QByteArray::number(group.members[i].pid);
            if (c.killed)
                EXPECT_TRUE(runUntil([&] { return gone(pid); }, 10000)) << "PID " << pid.toStdString() << " lives on";
            else
                EXPECT_FALSE(gone(pid)) << "PID " << pid.toStdString() << " was killed";
            if (c.hiddenNamed && c.kinds[i] == 'h') named += "; could not stop PID " + pid + " (brief_hidden)";
        }
        EXPECT_EQ(day.status().detail.toStdString(), named.toStdString());
    }
}

// A keeper that cannot be started fails the run with the reason, and leaves
// no record of the run's processes for the next start to act on.
TEST(ScriptRunnerEscapes, AKeeperThatCannotStartLeavesNoRecord) {
    RunDay day;
    day.put("brief.sh", printing(kBrief));
    ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, day.path("no-keeper"), {}, day.times, day.env,
                             "/home/sam");
    runner.run(day.path("brief.sh"), false, [&day](bool r) { ++day.doneCalls, day.ok = r; });
    ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
    EXPECT_FALSE(*day.ok);
    EXPECT_EQ(day.doneCalls, 1);
    EXPECT_TRUE(day.status().detail.startsWith("couldn't start brief.sh: ")) << day.status().detail.toStdString();
    EXPECT_TRUE(recordGone(day));
}

// A record that names the program itself (a run of this same process) ends
// nothing: the program is never signalled by it.
TEST(ScriptRunnerEscapes, ARecordNamingTheProgramItselfEndsNothing) {
    RunDay day;
    const auto self = ProcTable::read(::getpid());
    ASSERT_TRUE(self);
    day.put(ShellScriptRunner::recordName(), "boot " + QByteArray::fromStdString(ProcTable::bootId()) + "\n" +
                                                 QByteArray::number(::getpid()) + ' ' +
                                                 QByteArray::number(self->start) + "\n");
    ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env, "/home/sam");
    ASSERT_TRUE(runUntil([&] { return !runner.stoppingLeftovers(); }));
    EXPECT_FALSE(day.has(ShellScriptRunner::recordName()));
}

// What the keeper says it holds is taken only from a whole report: "held",
// then pairs of a pid above 1 and a start time. A line still unfinished once
// more than 1 MiB of it is read is no report. Anything else leaves the last
// report standing.
TEST(RunProcessesReports, OnlyAWholeReportReplacesWhatTheKeeperHolds) {
    SpokenRun spoken;
    ASSERT_GE(spoken.keeper, 0);
    const RunProcesses &run = spoken.run;
    const int keeper = spoken.keeper;
    using Held = std::vector<std::pair<pid_t, unsigned long long>>;
    const auto held = [&run] {
        Held h;
        for (const RunProcesses::Held &e : run.held()) h.emplace_back(e.pid, e.start);
        return h;
    };
    // Sends the text from a thread of its own (it may be larger than the
    // socket holds) and waits until the program has read all of it.
    const auto say = [&](const QByteArray &text) {
        std::atomic<bool> sent = false;
        std::thread writer([&] {
            for (qsizetype at = 0; at < text.size();) {
                const ssize_t n = ::send(keeper, text.constData() + at, size_t(text.size() - at), MSG_NOSIGNAL);
                if (n <= 0) break;
                at += n;
            }
            sent = true;
        });
        const bool read = runUntil([&] { return bool(sent); }, 10000) && readByThePeer(keeper);
        if (!read) ::shutdown(keeper, SHUT_WR);
        writer.join();
        ASSERT_TRUE(read);
    };
    QByteArray tooLong = "held";
    while (tooLong.size() <= (2 << 20)) tooLong += " 7 70";
    QByteArray justOver = "held";  // its end may come in the read that passes the limit
    while (justOver.size() <= (1 << 20)) justOver += " 7 70";
    struct Case {
        const char *name;
        QByteArray line;
        std::optional<Held> taken;  // none: the last report stands
    };
    const Case cases[] = {
        {"two processes", "held 7 70 8 80", Held{{7, 70}, {8, 80}}},
        {"nothing held", "held", Held{}},
        {"pid 2", "held 2 5", Held{{2, 5}}},
        {"pid 1", "held 1 5", std::nullopt},
        {"pid 0", "held 0 5", std::nullopt},
        {"a negative pid", "held -3 5", std::nullopt},
        {"a pid without its start", "held 7", std::nullopt},
        {"a second pid without its start", "held 7 70 8", std::nullopt},
        {"another word", "holds 7 70", std::nullopt},
        {"a pid that is no number", "held x 70", std::nullopt},
        {"a start that is no number", "held 7 y", std::nullopt},
        {"an empty line", "", std::nullopt},
        {"a line of 2 MiB", tooLong, std::nullopt},
        {"a line a few bytes over 1 MiB", justOver, std::nullopt},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Held before{{pid_t(3000 + round), 1}};
        say("held " + QByteArray::number(3000 + round++) + " 1\n");
        ASSERT_EQ(held(), before);
        say(c.line + '\n');
        EXPECT_EQ(held(), c.taken.value_or(before));
    }
}

// How the script ended, what it left at WRENFIELD_OUT with who still wrote
// it, and what the keeper left are taken from its lines, a name with blanks
// in it included, and what it said last is heard without the event loop (its
// process may be seen to end first). Lines of another shape are not taken.
TEST(RunProcessesReports, HowTheScriptEndedAndWhatWasLeftAreHeardToTheLastLine) {
    using Ending = std::optional<std::pair<bool, int>>;
    using Named = std::vector<std::pair<pid_t, QString>>;
    struct Case {
        const char *name;
        QByteArray said;
        Ending ending;
        Named left;
        Named writers = {};
        std::optional<QByteArray> brief = std::nullopt;
    };
    const Case cases[] = {
        {"an exit status", "ended exit 3\n", std::pair{false, 3}, {}},
        {"a signal", "ended signal 9\n", std::pair{true, 9}, {}},
        {"what was left",
         "ended exit 0\nleft 8 80 sleep\nleft 9 90 Web Content\n",
         std::pair{false, 0},
         {{8, "sleep"}, {9, "Web Content"}}},
        {"what was at WRENFIELD_OUT, and who still wrote it",
         "ended exit 0\nwriting 8 80 my writer\nbrief file 1 2 3 4 5 0a1b\n",
         std::pair{false, 0},
         {},
         {{8, "my writer"}},
         "file 1 2 3 4 5 0a1b"},
        {"nothing at WRENFIELD_OUT", "ended exit 0\nbrief none\n", std::pair{false, 0}, {}, {}, "none"},
        {"another way of ending", "ended fell 3\n", std::nullopt, {}},
        {"an ending without its number", "ended exit\n", std::nullopt, {}},
        {"left without a name", "left 8 80\n", std::nullopt, {}},
        {"left pid 1", "left 1 80 init\n", std::nullopt, {}},
        {"writing pid 1", "writing 1 80 init\n", std::nullopt, {}},
        {"a look at nothing", "brief\n", std::nullopt, {}},
    };
    const auto named = [](const std::vector<RunProcesses::Left> &list) {
        Named out;
        for (const RunProcesses::Left &l : list) out.emplace_back(l.pid, l.name);
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpokenRun spoken;
        ASSERT_GE(spoken.keeper, 0);
        ASSERT_EQ(::send(spoken.keeper, c.said.constData(), size_t(c.said.size()), MSG_NOSIGNAL), c.said.size());
        spoken.run.hearAll();
        const auto &ending = spoken.run.ending();
        EXPECT_EQ(ending ? Ending(std::pair{ending->signalled, ending->code}) : std::nullopt, c.ending);
        EXPECT_EQ(named(spoken.run.left()), c.left);
        EXPECT_EQ(named(spoken.run.writersAtEnd()), c.writers);
        EXPECT_EQ(spoken.run.briefAtEnd(), c.brief);
    }
}

// A wait for the keeper ends as soon as its end of the socket closes, or
// it says that all it can kill is dead (what it says meanwhile is taken in),
// and not while it is open and says nothing of that.
TEST(RunProcessesReports, AWaitForTheKeeperEndsWhenItsEndClosesOrAllItCanKillIsDead) {
    using Wait = RunProcesses::Wait;
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "it says so" : "its end closes");
        SpokenRun spoken;
        ASSERT_GE(spoken.keeper, 0);
        EXPECT_EQ(spoken.run.waitForKeeper(50), Wait::timedOut) << "its end is open";
        const QByteArray said = "held 7 70\n" + QByteArray(killed ? "killed\n" : "");
        ASSERT_EQ(::send(spoken.keeper, said.constData(), size_t(said.size()), MSG_NOSIGNAL), said.size());
        if (!killed) ::close(std::exchange(spoken.keeper, -1));
        EXPECT_EQ(spoken.run.waitForKeeper(20000), killed ? Wait::killed : Wait::ended);
        EXPECT_EQ(spoken.run.held(), std::vector<RunProcesses::Held>({{7, 70}}));
    }
}

// Where the running program kills what a killed keeper held, the script's
// group is killed only while it is the script's: a group led by a process of
// another start than the script the keeper said is someone else's.
TEST(RunProcessesReports, WhatAKilledKeeperHeldIsKilledButNeverAnotherGroup) {
    for (const bool sameStart : {true, false}) {
        SCOPED_TRACE(sameStart ? "the script leads it" : "a process of another start leads it");
        SpokenRun spoken;
        ASSERT_GE(spoken.keeper, 0);
        QProcess leader;
        leader.setChildProcessModifier([] { ::setpgid(0, 0); });
        leader.start("sleep", {"300"});
        ASSERT_TRUE(leader.waitForStarted());
        const pid_t pid = pid_t(leader.processId());
        const auto e = ProcTable::read(pid);
        ASSERT_TRUE(e);
        const QByteArray said =
            "script " + QByteArray::number(pid) + ' ' + QByteArray::number(e->start + (sameStart ? 0 : 1)) + "\n";
        ASSERT_EQ(::send(spoken.keeper, said.constData(), size_t(said.size()), MSG_NOSIGNAL), said.size());
        spoken.run.hearAll();
        EXPECT_TRUE(spoken.run.killHeld().empty());
        EXPECT_EQ(leader.waitForFinished(sameStart ? 10000 : 0), sameStart);
        leader.kill();
        leader.waitForFinished();
    }
}

// The record names the script's group as soon as the keeper says it,
// though the keeper's own line was written a moment before: what the script
// starts in its first second is stopped by a start after a crash of both the
// program and the keeper.
TEST(RunProcessesReports, TheScriptsGroupIsRecordedAsSoonAsTheKeeperSaysIt) {
    SpokenRun spoken;
    ASSERT_GE(spoken.keeper, 0);
    const QByteArray said = "script 4242 77\nheld 4242 77\n";
    ASSERT_EQ(::send(spoken.keeper, said.constData(), size_t(said.size()), MSG_NOSIGNAL), said.size());
    spoken.run.hearAll();  // no event is handled: nothing waits out a second
    ASSERT_TRUE(BackgroundWrites::waitAll(10000));
    QFile record(spoken.dir.filePath("run.pids"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray lines = record.readAll();
    EXPECT_TRUE(lines.contains("\ngroup 4242 " + QByteArray::number(::getsid(0)) + " 77 " + spoken.run.mark() + "\n"))
        << lines.toStdString();
}

// Where the running program kills what a killed keeper held once the script
// has ended, a process the keeper held tells the script's group for the
// run's: its processes the keeper never reported are killed with it, though
// they cleared their environment.
TEST(RunProcessesReports, AProcessAKilledKeeperHeldTellsTheScriptsGroupForTheRuns) {
    RunDay day;
    const LeftGroup group(day, "cc", "f00d");
    ASSERT_EQ(group.members.size(), 2u);
    SpokenRun spoken;
    ASSERT_GE(spoken.keeper, 0);
    const PinnedSignal::Pinned held = group.members[0];
    const QByteArray said = "script " + QByteArray::number(group.group) + ' ' + QByteArray::number(group.leaderStart) +
                            "\nheld " + QByteArray::number(held.pid) + ' ' + QByteArray::number(held.start) + '\n';
    ASSERT_EQ(::send(spoken.keeper, said.constData(), size_t(said.size()), MSG_NOSIGNAL), said.size());
    spoken.run.hearAll();
    EXPECT_EQ(spoken.run.killHeld(), std::vector<RunProcesses::Left>());
    for (const PinnedSignal::Pinned &m : group.members)
        EXPECT_TRUE(runUntil([&] { return gone(QByteArray::number(m.pid)); }, 10000)) << "PID " << m.pid << " lives on";
}

// A run object that goes unfinished closes both ends of its socket, whether
// its keeper started or not.
TEST(RunProcessesReports, ARunThatGoesUnfinishedLeavesNoSocketOpen) {
    ensureApplication();
    QTemporaryDir dir;
    const auto socket = [](const QString &to) { return to.startsWith("socket:"); };
    const int before = descriptorsOpenOn(socket);
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started ? "its keeper started" : "no keeper");
        {
            RunProcesses run(dir.filePath("run.pids"));
            ASSERT_TRUE(run.open());
            if (started) run.begin(::getpid());
        }
        EXPECT_EQ(descriptorsOpenOn(socket), before);
    }
}

// A finished run has closed its socket: when it goes, it closes no
// descriptor opened since (one that took the socket's number).
TEST(RunProcessesReports, AFinishedRunClosesNothingOpenedAfterIt) {
    ensureApplication();
    QTemporaryDir dir;
    auto run = std::make_unique<RunProcesses>(dir.filePath("run.pids"));
    ASSERT_TRUE(run->open());
    run->begin(::getpid());
    run->finish();
    std::vector<int> opened;
    for (int i = 0; i < 3; ++i) opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    run.reset();
    for (const int fd : opened) {
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "descriptor " << fd << " was closed by the finished run";
        ::close(fd);
    }
}

// Links and FIFOs where the runner's files belong: nothing is written through
// a link, nothing waits on a FIFO. The output files are made afresh; the
// status file and the brief are not written through a link.
TEST(ScriptRunnerFolder, LinksAndFifosInTheFolderAreNeverWrittenThrough) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QByteArray kept = "# Someone else's file, long enough to be a brief\n";
    auto target = [&](const QString &name) {
        const QString path = outside.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(kept);
        return path;
    };
    auto contentOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        const char *name;
        std::function<void(RunDay &)> setUp;
        bool ok;
    };
    const QList<Case> cases = {
        {"links as the output, the errors and the status",
         [&](RunDay &d) {
             QFile::link(target("out"), d.path("brief.out"));
             QFile::link(target("log"), d.path("brief.log"));
             QFile::link(target("status"), d.path("brief-status.json"));
         },
         true},
        {"FIFOs as the output, the errors and the status",
         [&](RunDay &d) {
             ASSERT_TRUE(makeFifo(d.path("brief.out")));
             ASSERT_TRUE(makeFifo(d.path("brief.log")));
             ASSERT_TRUE(makeFifo(d.path("brief-status.json")));
         },
         true},
        {"a link as today's brief",
         [&](RunDay &d) {
             QFile f(target("brief"));
             f.open(QIODevice::ReadWrite);
             f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
             QFile::link(f.fileName(), d.brain->briefingURL());
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        c.setUp(day);
        ASSERT_EQ(day.run(printing(kBrief) + "echo 'a warning' >&2\n"), c.ok);
        EXPECT_EQ(day.brain->briefStatus().value_or(BriefStatus{}).state, c.ok ? "ok" : "failed");
        for (const QString &name : QDir(outside.path()).entryList(QDir::Files))
            EXPECT_EQ(contentOf(outside.filePath(name)), kept) << name.toStdString();
        const QFileInfo out(day.path("brief.out")), log(day.path("brief.log"));
        EXPECT_TRUE(out.isFile() && !out.isSymLink());
        EXPECT_TRUE(log.isFile() && !log.isSymLink());
        EXPECT_EQ(day.read("brief.log"), "a warning\n");
        if (c.ok) EXPECT_EQ(day.read(day.morningFile()), kBrief);
    }
}

// As ssh does with its keys, a script that another user could change is not
// run; the status file and stderr say why in one line.
TEST(ScriptRunnerFolder, AScriptOtherUsersCouldChangeIsNotRun) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    struct Case {
        const char *name;
        std::function<bool(RunDay &)> setUp;  // false: cannot be set up here
        QString detail;                       // <D>: the app folder; empty: it runs
    };
    auto mode = [](const QString &path, mode_t m) { return ::chmod(QFile::encodeName(path).constData(), m) == 0; };
    const QString writable =
        "brief.sh was not run because other users can write to it; chmod go-w brief.sh lets it run";
    const QList<Case> cases = {
        {"mode 644", [&](RunDay &d) { return mode(d.path("brief.sh"), 0644); }, ""},
        {"mode 755", [&](RunDay &d) { return mode(d.path("brief.sh"), 0755); }, ""},
        {"its group may write", [&](RunDay &d) { return mode(d.path("brief.sh"), 0664); }, writable},
        {"everyone may write", [&](RunDay &d) { return mode(d.path("brief.sh"), 0606); }, writable},
        {"its folder's group may write", [&](RunDay &d) { return mode(d.dir.path(), 0770); },
         "brief.sh was not run because other users can write to its folder <D>; chmod go-w on the folder lets it run"},
        {"everyone may write its folder", [&](RunDay &d) { return mode(d.dir.path(), 0703); },
         "brief.sh was not run because other users can write to its folder <D>; chmod go-w on the folder lets it run"},
        {"a link to a script in a folder everyone may write",
         [&](RunDay &d) {
             const QString real = QDir(elsewhere.path()).filePath("brief.sh");
             QFile::remove(real);
             return QFile::rename(d.path("brief.sh"), real) && QFile::link(real, d.path("brief.sh")) &&
                    mode(elsewhere.path(), 0777);
         },
         "brief.sh was not run because other users can write to its folder " +
             QFileInfo(elsewhere.path()).canonicalFilePath() + "; chmod go-w on the folder lets it run"},
        {"it belongs to another user",
         [&](RunDay &d) { return ::chown(QFile::encodeName(d.path("brief.sh")).constData(), 65534, 65534) == 0; },
         "brief.sh was not run because it belongs to another user"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        day.put("brief.sh", "touch ran\n" + printing(kBrief));
        if (!c.setUp(day)) {
            std::printf("skipped (needs root): %s\n", c.name);
            continue;
        }
        QString detail = c.detail;
        detail.replace("<D>", day.dir.path());
        testing::internal::CaptureStderr();
        const auto ok = day.runScript(day.path("brief.sh"), false);
        const std::string said = testing::internal::GetCapturedStderr();
        ::chmod(QFile::encodeName(day.dir.path()).constData(), 0700);
        EXPECT_EQ(ok, detail.isEmpty());
        EXPECT_EQ(day.has("ran"), detail.isEmpty());
        EXPECT_EQ(day.doneCalls, 1);
        EXPECT_EQ(day.status().detail, detail);
        EXPECT_EQ(day.status().state, detail.isEmpty() ? "ok" : "failed");
        if (!detail.isEmpty()) {
            EXPECT_EQ(said, ("wrenfield: " + detail + "\n").toStdString());
            // A refused run is over as soon as it was refused, and names its kind and the brief it did not write.
            EXPECT_EQ(day.status().finished, day.status().started);
            EXPECT_EQ(day.status().kind, "morning");
            EXPECT_EQ(day.status().brief, day.brain->briefingURL());
        }
    }
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700);
}

// A run that has ended leaves neither end of its control socket open in the program.
TEST(ScriptRunnerFolder, AnEndedRunLeavesNoSocketOpen) {
    RunDay day;
    const auto socket = [](const QString &to) { return to.startsWith("socket:"); };
    const int before = descriptorsOpenOn(socket);
    ASSERT_EQ(day.run(printing(kBrief)), true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(descriptorsOpenOn(socket), before);
}

// The script gets its three streams and nothing else of the program: a
// descriptor the program left without close-on-exec is not inherited either.
TEST(ScriptRunnerFolder, TheScriptInheritsNoDescriptorButItsStreams) {
    RunDay day;
    QTemporaryDir other;
    const QString marker = other.filePath("leak-marker");
    const int file = ::open(QFile::encodeName(marker).constData(), O_WRONLY | O_CREAT, 0600);  // no O_CLOEXEC
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    struct stat st;
    ASSERT_EQ(::fstat(pair[0], &st), 0);
    const QByteArray socket = "socket:[" + QByteArray::number(qulonglong(st.st_ino)) + "]";
    ASSERT_GE(file, 0);
    day.run("ls -l /proc/$$/fd/ > fds.txt\n");
    ::close(file);
    ::close(pair[0]);
    ::close(pair[1]);
    const QByteArray fds = day.read("fds.txt");
    ASSERT_FALSE(fds.isEmpty());
    EXPECT_FALSE(fds.contains("leak-marker")) << fds.toStdString();
    EXPECT_FALSE(fds.contains(socket)) << fds.toStdString();
    EXPECT_FALSE(fds.contains("socket:")) << "the keeper's control socket: " << fds.toStdString();
    EXPECT_TRUE(fds.contains(" 0 -> /dev/null")) << "the script reads from the program: " << fds.toStdString();
}

// The program ignores a broken pipe and an oversized file (each fails a
// write instead); the script gets the default action of each, as a shell
// started by hand would.
TEST(ScriptRunnerFolder, TheScriptGetsTheDefaultActionOfTheSignalsTheProgramIgnores) {
    RunDay day;
    const auto pipeWas = std::signal(SIGPIPE, SIG_IGN), sizeWas = std::signal(SIGXFSZ, SIG_IGN);
    day.run("grep '^SigIgn:' /proc/$$/status > ignored.txt\n");
    std::signal(SIGPIPE, pipeWas);
    std::signal(SIGXFSZ, sizeWas);
    const QByteArray line = day.read("ignored.txt").trimmed();
    ASSERT_TRUE(line.startsWith("SigIgn:")) << line.toStdString();
    bool parsed = false;
    const qulonglong ignored = line.mid(7).trimmed().toULongLong(&parsed, 16);
    ASSERT_TRUE(parsed) << line.toStdString();
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0U) << "a broken pipe is ignored";
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0U) << "an oversized file is ignored";
}

// After a crash the next start finds the crashed run's keeper still in its
// stop's grace, with what the script's TERM trap started meanwhile in a
// session of its own and in no record: the start has the keeper kill its
// whole run at once, and nothing of the run runs on. A keeper that cannot
// (here it is stopped) is waited for a while; then what the record lists,
// the script's group and last the keeper are killed. The start waits for the
// keeper off the UI thread, a quit meanwhile leaves it (and the record) to a
// later start, and a job asked for meanwhile starts only once it has ended.
TEST(ScriptRunnerEscapes, AStartAfterACrashLetsTheKeeperFinishItsStop) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a stopped keeper" : "a keeper in its grace");
        RunDay day;
        day.times.grace = 600;  // the keeper is still in its grace at the next start
        day.put("brief.sh",
                "trap 'setsid sleep 300 & echo $! > trap.tmp; mv trap.tmp trap.pid' TERM\n"
                "echo $$ > sh.tmp\nmv sh.tmp sh.pid\nsleep 300 &\necho $! > kid.tmp\nmv kid.tmp kid.pid\nwait\nwait\n");
        ASSERT_EQ(day.runInAProgramKilledOnce("kid.pid"), SIGKILL);
        const QByteArray sh = day.read("sh.pid").trimmed(), kid = day.read("kid.pid").trimmed();
        const auto script = ProcTable::read(pid_t(sh.toInt()));
        ASSERT_TRUE(script);
        const QByteArray keeper = QByteArray::number(script->ppid);
        const auto oldKeeper = ProcTable::read(script->ppid);
        ASSERT_TRUE(oldKeeper && !gone(keeper));
        if (stopped) {
            ASSERT_EQ(::kill(script->ppid, SIGSTOP), 0);
            ASSERT_TRUE(runUntil(
                [&] {
                    const auto e = ProcTable::read(script->ppid);
                    return e && e->state == 'T';
                },
                10000));
            {
                ShellScriptRunner quitting(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env,
                                           "/home/sam");
                EXPECT_TRUE(quitting.stoppingLeftovers());
            }
            OffThreads::running().waitAll();
            EXPECT_FALSE(gone(keeper)) << "a quit during the start did not leave the keeper to a later start";
            EXPECT_TRUE(day.has(ShellScriptRunner::recordName())) << "nor the record";
        } else {
            ASSERT_FALSE(pidFrom(day, "trap.pid").isEmpty());  // the keeper's stop came
        }

        // A job asked for at once tells whether the old keeper (its pid with
        // its start time: the pid may be another's by then) still ran as it started.
        day.env.insert("OLD_KEEPER", keeper);
        day.env.insert("OLD_START", QString::number(oldKeeper->start));
        day.put("next.sh",
                "set -- $(sed 's/^.*) //' /proc/$OLD_KEEPER/stat 2>/dev/null)\n"
                "if [ $# -ge 20 ] && [ \"${20}\" = \"$OLD_START\" ] && [ \"$1\" != Z ] && [ \"$1\" != X ]; then\n"
                "  echo \"running $1\"\nelse\n  echo gone\nfi > seen.txt\n" +
                    printing(kBrief));
        ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env, "/home/sam");
        if (stopped) EXPECT_FALSE(gone(keeper)) << "the start waited for the keeper on the UI thread";
        next.run(day.path("next.sh"), false, [&day](bool r) { day.ok = r; });
        EXPECT_TRUE(runUntil([&] { return gone(keeper); }, 10000)) << "the keeper outlived the start";
        EXPECT_TRUE(runUntil([&] { return gone(sh) && gone(kid); }, 10000)) << "the script outlived the start";
        const QByteArray trapped = day.read("trap.pid").trimmed();
        if (!stopped) {
            EXPECT_TRUE(runUntil([&] { return gone(trapped); }, 10000)) << "what the trap started runs on";
        }
        ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
        EXPECT_EQ(day.ok, true) << day.status().detail.toStdString();
        EXPECT_EQ(day.read("seen.txt"), "gone\n") << "a job started before the old keeper ended";
        EXPECT_TRUE(recordGone(day));
        if (!trapped.isEmpty() && !gone(trapped)) ::kill(pid_t(trapped.toInt()), SIGKILL);
    }
}

// After the program and the keeper were both killed, the next start kills
// what the script started into its own group that no record lists (here a
// child that ignores TERM, started after the keeper's last report).
TEST(ScriptRunnerEscapes, AStartAfterBothWereKilledStopsTheScriptsGroup) {
    RunDay day;
    day.times.grace = 600;
    day.times.poll = 600;  // the keeper looks at the start only
    // The child starts once the record holds the keeper's first look (the
    // script alone), however late that look comes on a loaded machine.
    day.put("brief.sh",
            "echo $$ > sh.tmp\nmv sh.tmp sh.pid\n"
            "until grep -q \"^$$ \" brief-run.pids 2>/dev/null; do sleep 0.02; done\n"
            "( trap '' TERM; exec sleep 300 ) &\necho $! > kid.tmp\nmv kid.tmp kid.pid\nwait\n");
    ASSERT_EQ(day.runInAProgramKilledOnce("kid.pid"), SIGKILL);
    const QByteArray sh = day.read("sh.pid").trimmed(), kid = day.read("kid.pid").trimmed();
    const QList<QByteArray> record = day.read(ShellScriptRunner::recordName()).split('\n');
    const auto child = ProcTable::read(pid_t(kid.toInt()));
    ASSERT_TRUE(child);
    ASSERT_FALSE(record.contains(kid + ' ' + QByteArray::number(child->start))) << "the keeper reported it";
    const QByteArray keeper = record.value(1).split(' ').value(0);  // listed first
    ASSERT_FALSE(gone(keeper));
    ::kill(pid_t(keeper.toInt()), SIGKILL);
    ASSERT_TRUE(runUntil([&] { return gone(keeper) && gone(sh); }, 10000));
    ASSERT_FALSE(gone(kid));

    testing::internal::CaptureStderr();
    ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env, "/home/sam");
    runUntil([&] { return !next.stoppingLeftovers(); });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(runUntil([&] { return gone(kid); }, 10000)) << "the script's child outlived the start";
    EXPECT_EQ(said, "wrenfield: stopped 1 process that an earlier brief run left running\n");
    if (!gone(kid)) ::kill(pid_t(kid.toInt()), SIGKILL);
}

// After the program and the keeper were both killed and the run's processes
// have ended, an ordinary job of the user's in the same session (a pipeline
// whose first process ends at once) takes the number of the run's process
// group: the next start leaves it running. The scene plays in a process
// namespace of its own, where the job's first process is made to get the
// number (as it would once the numbers have come round).
TEST(ScriptRunnerEscapes, AStartLeavesAJobThatTookTheRunsGroupNumber) {
    RunDay day;
    // A shell as the first process of a namespace of the user's own, where the numbers can be chosen.
    const auto inNamespace = [&](const QString &script, const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start("unshare", QStringList{"--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "bash", "-c",
                                       script, "scene"} +
                               args);
        const bool ended = p.waitForFinished(60000);
        if (!ended) p.kill();
        p.waitForFinished(10000);
        return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!inNamespace("echo 100 > /proc/sys/kernel/ns_last_pid", {}))
        GTEST_SKIP() << "no process namespace of the user's own can be made here";
    day.put(
        "brief.sh",
        "trap '' TERM\necho $$ > sh.tmp\nmv sh.tmp sh.pid\nsleep 300 &\necho $! > kid.tmp\nmv kid.tmp kid.pid\nwait\n");
    const QString scene = R"sh(
state() { s=$(sed 's/^.*) //' /proc/$1/stat 2>/dev/null); echo "${s%% *}"; }
gone() { case "$(state $1)" in ''|Z|X) return 0;; esac; return 1; }
cd "$3"
"$1" "$2" "$3" kid.pid 600 0.05                   # the program crashes once the script is ready
kill -9 "$(sed -n 2p brief-run.pids | cut -d' ' -f1)"  # and so does its keeper
sh=$(cat sh.pid) kid=$(cat kid.pid)
kill -9 "$kid"                                    # what the run left ends
while [ -e /proc/$sh ] || [ -e /proc/$kid ]; do sleep 0.01; done
echo $((sh - 1)) > /proc/sys/kernel/ns_last_pid
set -m
true | sleep 7341 &                               # the user's job
job=$!
set +m
while [ -e /proc/$sh ]; do sleep 0.01; done       # its first process has ended
echo "group $(cut -d' ' -f5 /proc/$job/stat) $sh" > seen.txt
"$1" --next-start "$2" "$3" 0.3 2> next.err
echo "after $(state $job)" >> seen.txt
kill -9 $job 2> /dev/null || :
)sh";
    ASSERT_TRUE(inNamespace(scene, {WF_KILLED_PROGRAM, kKeeper, day.dir.path()}));
    const QList<QByteArray> seen = day.read("seen.txt").split('\n');
    const QList<QByteArray> group = seen.value(0).split(' ');
    ASSERT_EQ(group.size(), 3) << day.read("seen.txt").toStdString();
    ASSERT_EQ(group[1], group[2]) << "the job did not take the run's group number";
    EXPECT_EQ(seen.value(1).toStdString(), "after S") << "the user's job was killed";
    EXPECT_EQ(day.read("next.err").toStdString(), "");
}

// A script that kills its own keeper (as `kill -9 $PPID` does) just after it
// started a child that the keeper never reported: the child is killed with
// the script's group, and the run has failed.
TEST(ScriptRunnerEscapes, WhatAScriptStartsBeforeKillingItsKeeperIsKilled) {
    RunDay day;
    day.times.poll = 600;  // no look of the keeper's between the child's start and the kill
    day.earlierBrief();
    const QByteArray earlier = day.read(day.morningFile());
    EXPECT_EQ(day.run(printing(kBrief) +
                      "( exec sleep 300 ) &\necho $! > kid.tmp\nmv kid.tmp kid.pid\nkill -9 $PPID\nsleep 300\n"),
              false);
    EXPECT_EQ(day.status().detail.toStdString(), "brief.sh was stopped: the process that ran it was ended by signal 9");
    const QByteArray kid = day.read("kid.pid").trimmed();
    ASSERT_FALSE(kid.isEmpty());
    EXPECT_TRUE(runUntil([&] { return gone(kid); }, 10000)) << "the child outlived the run";
    EXPECT_EQ(day.read(day.morningFile()), earlier);
    if (!gone(kid)) ::kill(pid_t(kid.toInt()), SIGKILL);
}

#ifndef WF_KEEPER_WITHOUT_SIGNALS
#error "WF_KEEPER_WITHOUT_SIGNALS names the keeper that may send no signal"
#endif

// What the keeper may not signal (as a setuid child of the script's would
// be) or what does not die is not spun on: the keeper gives up a grace after
// its first kill and ends, and the run fails naming what was left, good
// brief or not.
TEST(ScriptRunnerEscapes, AKeeperGivesUpOnWhatItCannotStopAndTheRunFails) {
    RunDay day;
    day.times.grace = 0.3;
    day.put("brief.sh", printing(kBrief) + "sleep 300 &\necho $! > kid.tmp\nmv kid.tmp kid.pid\n");
    ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, WF_KEEPER_WITHOUT_SIGNALS, {}, day.times,
                             day.env, "/home/sam");
    runner.run(day.path("brief.sh"), false, [&day](bool r) { ++day.doneCalls, day.ok = r; });
    const bool ended = runUntil([&] { return day.ok.has_value(); });
    const QByteArray kid = day.read("kid.pid").trimmed();
    ASSERT_TRUE(ended) << "the keeper never gave up";
    EXPECT_FALSE(*day.ok);
    EXPECT_EQ(day.status().detail.toStdString(), "could not stop PID " + kid.toStdString() + " (sleep)");
    EXPECT_FALSE(day.has(day.morningFile()));
    EXPECT_FALSE(gone(kid)) << "it could be stopped after all";
    ::kill(pid_t(kid.toInt()), SIGKILL);
}

// A keeper that may signal nothing gives up a grace after its first kill
// even when one look at what it holds takes longer than the grace (here
// hundreds of children and a grace of 1 ms): its wait is never below none.
TEST(ScriptRunnerEscapes, AKeeperAlwaysGivesUp) {
    RunDay day;
    day.put("brief.sh",
            "i=0; while [ $i -lt 500 ]; do sleep 300 & i=$((i+1)); done\n"
            ": > ready\nwait\n");
    TestKeeper keeper(day, WF_KEEPER_WITHOUT_SIGNALS, "1");
    ASSERT_GT(keeper.pid, 0);
    ASSERT_TRUE(runUntil([&] { return day.has("ready"); }, 600000));
    ASSERT_TRUE(keeper.hearUntil([&] { return keeper.script().has_value(); }));
    const auto script = *keeper.script();
    const AtEnd cleanUp{[&] { PinnedSignal::killGroup(script.first, ::getsid(0), script.second, keeper.mark); }};
    ASSERT_EQ(::send(keeper.programEnd, "kill\n", 5, MSG_NOSIGNAL), 5);
    ASSERT_TRUE(readByThePeer(keeper.programEnd));
    keeper.hearUntil([&] { return keeper.closed; }, 60000);
    EXPECT_TRUE(keeper.closed) << "the keeper never gave up";
    EXPECT_TRUE(keeper.reap()) << "the keeper did not end by itself";
    EXPECT_EQ(keeper.said.count("\nleft "), 501) << "what it gave up on is not said";
}

// After a crash whose keeper could stop nothing, a next start that cannot
// either (neither may signal, as for a setuid child of the script's) names
// what it could not stop in the crashed run's status, as a run that ends
// names it; that status says that the program ended during the run.
TEST(ScriptRunnerEscapes, AStartAfterACrashNamesWhatItCouldNotStop) {
    RunDay day;
    day.times.grace = 0.3;
    day.put("brief.sh",
            "echo $$ > sh.tmp\nmv sh.tmp sh.pid\nsleep 300 &\necho $! > kid.tmp\nmv kid.tmp kid.pid\nwait\n");
    ASSERT_EQ(day.runInAProgramKilledOnce("kid.pid", false, WF_KEEPER_WITHOUT_SIGNALS), SIGKILL);
    const QByteArray sh = day.read("sh.pid").trimmed(), kid = day.read("kid.pid").trimmed();
    const auto script = ProcTable::read(pid_t(sh.toInt()));
    ASSERT_TRUE(script);
    const std::string mark = recordedMark(day);
    const AtEnd cleanUp{[&] { PinnedSignal::killGroup(script->pid, ::getsid(0), script->start, mark); }};
    const QByteArray keeper = day.read(ShellScriptRunner::recordName()).split('\n').value(1).split(' ').value(0);
    // The keeper gives up and ends, and the script ends with it; the sleep runs on.
    ASSERT_TRUE(runUntil([&] { return gone(keeper) && gone(sh); }, 60000)) << "the crashed run's keeper never gave up";
    ASSERT_FALSE(gone(kid));

    const auto ended =
        day.runKilledProgram({"--next-start", kKeeper, day.dir.path(), "0.3"}, WF_KEEPER_WITHOUT_SIGNALS);
    ASSERT_TRUE(ended && !ended->bySignal && ended->code == 0);
    EXPECT_EQ(day.status().state, "failed");
    EXPECT_EQ(
        day.status().detail.toStdString(),
        "Wrenfield ended while the brief was being written; could not stop PID " + kid.toStdString() + " (sleep)");
}

// A process counts as stuck in the kernel while it waits there (state D)
// outside its end: one on its way out (PF_EXITING among its flags) that waits
// while many others end with it is dying, not stuck, and a quit waits for it.
TEST(ProcTableLines, AProcessIsStuckOnlyWhileItWaitsInTheKernelOutsideItsEnd) {
    // A line as /proc/PID/stat has it, to the start time (field 22).
    const auto line = [](const char *name, char state, unsigned long flags) {
        return "4242 (" + std::string(name) + ") " + state + " 1 4242 4242 0 -1 " + std::to_string(flags) +
               " 0 0 0 0 0 0 0 0 20 0 1 0 987654";
    };
    const struct {
        const char *what;
        std::string stat;
        char state;
        bool stuck;
    } rows[] = {
        {"asleep", line("sleep", 'S', 0x400000), 'S', false},
        {"waiting in the kernel", line("brief_stuck", 'D', 0x400040), 'D', true},
        {"waiting in the kernel on its way out", line("sleep", 'D', 0x40060C), 'D', false},
        {"on its way out, every other flag", line("sleep", 'D', ~0UL), 'D', false},
        {"waiting, every flag but its way out", line("sleep", 'D', ~0x4UL), 'D', true},
        {"a name that looks like fields", line("a) D (b", 'R', 0x4), 'R', false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const auto e = ProcTable::parse(4242, r.stat.c_str());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->state, r.state);
        EXPECT_EQ(e->start, 987654u);
        EXPECT_EQ(e->stuck(), r.stuck);
    }
    // A line cut before the start time is no entry.
    const std::string cut = line("sleep", 'D', 0x40);
    EXPECT_FALSE(ProcTable::parse(4242, cut.substr(0, cut.rfind(' ')).c_str()));
}

#ifndef WF_KEEPER_SIGNALS_LOST
#error "WF_KEEPER_SIGNALS_LOST names the keeper whose signals reach no one"
#endif
#ifndef WF_STUCK
#error "WF_STUCK names the process that waits in the kernel until it is killed"
#endif

// A quit during a run whose keeper holds what it cannot stop does not wait
// for the keeper to give up (here after ten minutes): what it may not signal,
// and what waits in the kernel where no KILL reaches it (state D). Once the
// keeper says all it can kill is dead, the quit names what the program could
// not stop either, as a run that ends names it, and leaves the keeper to
// finish by itself, its record kept.
TEST(ScriptRunnerEscapes, AQuitNamesWhatCouldNotBeStoppedAndLeavesTheKeeperToFinish) {
    struct Case {
        const char *name;
        const char *keeper;  // runs the program and the keeper
        QByteArray tail;     // after the script wrote sh.pid
        const char *ready;
        std::string names;  // what the status names: <sh> and <kid> stand for their pids
    };
    const Case cases[] = {
        // Ready once the script runs nothing but the sleep: the quit finds
        // no short child of its own on the way out.
        {"processes it may not signal", WF_KEEPER_WITHOUT_SIGNALS, "sleep 300 &\necho $! > kid.pid\n: > ready\nwait\n",
         "ready", "PID <sh> (sh), PID <kid> (sleep)"},
        {"a process no KILL reaches", WF_KEEPER_SIGNALS_LOST, "exec " WF_STUCK "\n", "sh.pid",
         "PID <sh> (brief_stuck)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        day.put("brief.sh", "echo $$ > sh.tmp\nmv sh.tmp sh.pid\n" + c.tail);
        const auto ended = day.runKilledProgram({c.keeper, day.dir.path(), c.ready, "600", "0.05", "--quit"}, c.keeper);
        ASSERT_TRUE(ended && !ended->bySignal && ended->code == 0);
        const QByteArray sh = day.read("sh.pid").trimmed(), kid = day.read("kid.pid").trimmed();
        const auto script = ProcTable::read(pid_t(sh.toInt()));
        ASSERT_TRUE(script);
        const auto keeper = ProcTable::read(script->ppid);
        const std::string mark = recordedMark(day);
        const AtEnd cleanUp{[&] {
            PinnedSignal::killGroup(script->pid, ::getsid(0), script->start, mark);
            if (keeper) PinnedSignal::send(keeper->pid, keeper->start, SIGKILL);
        }};
        QString names = QString::fromStdString(c.names);
        names.replace("<sh>", sh).replace("<kid>", kid);
        EXPECT_EQ(day.status().detail.toStdString(),
                  "stopped because Wrenfield quit; could not stop " + names.toStdString());
        ASSERT_TRUE(keeper && !keeper->ended()) << "the keeper was killed at the quit";
        EXPECT_TRUE(
            day.read(ShellScriptRunner::recordName())
                .contains("\n" + QByteArray::number(keeper->pid) + ' ' + QByteArray::number(keeper->start) + "\n"))
            << "the record that lists the keeper is gone";
    }
}

// Counts the writes of the run's record in the day's folder. Each write
// moves a temporary file of another name over the record: the two moves of
// one write are never the same event as the last one queued (which the
// kernel would fold into it).
struct RecordWrites {
    explicit RecordWrites(const RunDay &d) : watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (watch >= 0 &&
            ::inotify_add_watch(watch, QFile::encodeName(d.dir.path()).constData(), IN_MOVED_FROM | IN_MOVED_TO) < 0)
            ::close(std::exchange(watch, -1));
    }
    ~RecordWrites() {
        if (watch >= 0) ::close(watch);
    }
    // The writes done since it last said.
    int taken() {
        int writes = 0;
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
                if ((e->mask & IN_MOVED_TO) && e->len &&
                    QByteArray(e->name) == ShellScriptRunner::recordName().toUtf8())
                    ++writes;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return writes;
    }
    int watch;
};

// The run's record is written when what the keeper holds grew, at most about
// once a second (the keeper's and the script group's lines come at once):
// not at each change a script of short children makes, however long the run
// takes, and never as the set shrinks.
TEST(ScriptRunnerEscapes, TheRecordIsWrittenOnGrowthAtMostAboutOnceASecond) {
    {
        SCOPED_TRACE("sixty short children one after another");
        RunDay day;
        day.times.poll = 0.02;
        RecordWrites writes(day);
        ASSERT_GE(writes.watch, 0);
        QElapsedTimer took;
        took.start();
        ASSERT_EQ(day.run("i=0; while [ $i -lt 60 ]; do sleep 0.05; i=$((i+1)); done\nprintf '%s' '" + kBrief + "'\n"),
                  true);
        const qint64 ms = took.elapsed();
        ASSERT_TRUE(BackgroundWrites::waitAll(10000));
        const int n = writes.taken();
        EXPECT_GE(n, 1);
        // Then growth a little under a second apart at the least (a timer may fire 5 % early).
        EXPECT_LE(n, 2 + ms / 900) << "in " << ms << " ms";
    }
    {
        SCOPED_TRACE("eight children that end one by one once all have started");
        RunDay day;
        day.times.poll = 0.02;
        RecordWrites writes(day);
        ASSERT_GE(writes.watch, 0);
        // They wait for a line each on the FIFO "go" (no process more), then
        // end every half second for four seconds; the brief comes from a builtin.
        start(day,
              "mkfifo go\nexec 3<>go\nfor t in 1 2 3 4 5 6 7 8; do\n"
              "  sh -c 'read _ <&3; exec sleep \"$1\"' sh $((t / 2)).$((t % 2 * 5)) &\n  echo $! >> kids\ndone\n"
              "wait\nprintf '%s' '" +
                  kBrief + "'\n");
        ASSERT_TRUE(runUntil(
            [&] {
                QList<QByteArray> kids = day.read("kids").split('\n');
                kids.removeAll(QByteArray());
                const QByteArray record = day.read(ShellScriptRunner::recordName());
                return kids.size() == 8 && std::all_of(kids.begin(), kids.end(), [&](const QByteArray &kid) {
                           return record.contains('\n' + kid + ' ');
                       });
            },
            60000))
            << "the record never listed all eight";
        writes.taken();
        const int go = ::open(QFile::encodeName(day.path("go")).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(go, 0);
        EXPECT_EQ(::write(go, "\n\n\n\n\n\n\n\n", 8), 8);
        ::close(go);
        ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }, 60000));
        EXPECT_EQ(day.ok, true) << day.status().detail.toStdString();
        ASSERT_TRUE(BackgroundWrites::waitAll(10000));
        EXPECT_EQ(writes.taken(), 0) << "the record was written as the set shrank";
    }
}

// A script that puts a link (or anything but a file of its own) at
// WRENFIELD_OUT gives no brief, a good brief printed or not: the link is not
// followed, what it points to stays as it was, and the status says why.
TEST(ScriptRunnerFolder, ALinkAtWrenfieldOutIsNeverTheBrief) {
    QTemporaryDir outside;
    const QByteArray notes = "# My own notes, long enough to pass for a brief\nNothing for the phone.\n";
    const QString link =
        "what brief.sh wrote to WRENFIELD_OUT is not taken as the brief (a symbolic link, which is not followed)";
    struct Case {
        const char *name;
        QByteArray makes;
        QString detail;
    };
    const Case cases[] = {
        {"a link to the user's notes", "ln -s \"$NOTES\" \"$WRENFIELD_OUT\"\n", link},
        {"a link to nothing", "ln -s \"$NOTES.gone\" \"$WRENFIELD_OUT\"\n", link},
        {"a link to a folder", "ln -s \"${NOTES%/*}\" \"$WRENFIELD_OUT\"\n", link},
        {"a FIFO", "mkfifo \"$WRENFIELD_OUT\"\n",
         "what brief.sh wrote to WRENFIELD_OUT is not taken as the brief (not a regular file)"},
    };
    const QString notesPath = outside.filePath("notes.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunDay day;
        {
            QFile f(notesPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(notes);
        }
        day.env.insert("NOTES", notesPath);
        day.earlierBrief();
        const QByteArray earlier = day.read(day.morningFile());
        ASSERT_EQ(day.run(c.makes + printing(kBrief)), false);
        EXPECT_EQ(day.status().detail.toStdString(), c.detail.toStdString());
        EXPECT_EQ(day.read(day.morningFile()), earlier);
        EXPECT_FALSE(QFileInfo(day.brain->briefingURL()).isSymLink());
        QFile f(notesPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), notes);
        const QFileInfo run(UnfinishedBrief::pathFor(day.brain->briefingURL()));
        EXPECT_FALSE(run.exists() || run.isSymLink()) << "the run's file stays";
    }
}

// Today's brief and tonight's through a link are neither shown nor put into
// the evening prompt (nothing of the file they point to is copied aside
// either), as a run never puts a link in their place; the user's own style
// file may well be a link, and is read through it.
TEST(ScriptRunnerFolder, TodaysBriefThroughALinkIsNeitherShownNorPrompted) {
    RunDay day;
    QTemporaryDir outside;
    auto fileOutside = [&](const QString &name, const QByteArray &bytes) {
        QFile f(outside.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString notes = fileOutside("notes.md", "# My own notes\n## Private\nNothing for the phone or the AI.\n");
    const QString style = fileOutside("style.md", "Short sentences, please.\n");
    ASSERT_TRUE(QFile::link(notes, day.brain->briefingURL()));
    ASSERT_TRUE(QFile::link(notes, day.brain->eveningURL()));
    ASSERT_TRUE(QFile::link(style, day.brain->briefStyleURL()));
    testing::internal::CaptureStderr();
    day.brain->loadBriefing();
    day.brain->loadEvening();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(day.brain->briefing());
    EXPECT_FALSE(day.brain->eveningBriefing());
    EXPECT_NE(said.find("cannot be shown (a symbolic link, which is not followed)"), std::string::npos) << said;
    EXPECT_EQ(QDir(day.dir.path()).entryList({"*broken*"}), QStringList()) << "the notes were copied aside";
    const PromptWriter prompts(*day.brain, day.clock, [] { return QString("f00d"); });
    EXPECT_FALSE(prompts.prompt(true).contains("Nothing for the phone")) << "the notes went into the prompt";
    EXPECT_EQ(day.brain->briefStyle(), "Short sentences, please.\n");
}

// The keeper shows as the program in ps, top and pgrep, also when it is
// started through a link to the program (as /proc/self/exe is one): its
// process name is the program's, and its command line begins with the
// program's path.
TEST(ScriptRunnerFolder, TheKeeperShowsAsTheProgram) {
    RunDay day;
    QTemporaryDir links;
    const QString exe = links.filePath("exe");
    ASSERT_TRUE(QFile::link(kKeeper, exe));
    day.put("brief.sh", "cat /proc/$PPID/comm > comm.txt\ntr '\\0' ' ' < /proc/$PPID/cmdline > cmdline.txt\n");
    ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, exe, {}, day.times, day.env, "/home/sam");
    runner.run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
    ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
    EXPECT_EQ(day.read("comm.txt"), QFile::encodeName(QFileInfo(kKeeper).fileName()) + "\n");
    const QByteArray shown = QFile::encodeName(QFileInfo(exe).symLinkTarget()) + " --brief-keeper ";
    EXPECT_TRUE(day.read("cmdline.txt").startsWith(shown)) << day.read("cmdline.txt").toStdString();
}

// The record's writes and its removal come in the order asked, whatever the
// worker still has to do: a removal comes after the writes before it, a
// write after a removal brings the file back, and of writes still waiting
// the last one is the file.
TEST(BackgroundWrites, WritesAndARemovalComeInTheOrderAsked) {
    ensureApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("record");
    struct Case {
        const char *name;
        std::vector<std::optional<QByteArray>> asked;  // none: a removal
        std::optional<QByteArray> left;                // none: no file
    };
    const Case cases[] = {
        {"two writes", {"one", "two"}, "two"},
        {"writes, then a removal", {"one", "two", std::nullopt}, std::nullopt},
        {"a removal, then a write", {"one", std::nullopt, "two"}, "two"},
        {"a write between two removals", {std::nullopt, "one", std::nullopt}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 20; ++round) {
            for (const auto &a : c.asked) {
                if (a)
                    BackgroundWrites::write(file, *a);
                else
                    BackgroundWrites::remove(file);
            }
            ASSERT_TRUE(BackgroundWrites::waitAll(10000));
            QFile f(file);
            ASSERT_EQ(f.exists(), c.left.has_value());
            if (c.left) {
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), *c.left);
            }
            QFile::remove(file);
        }
    }
}

// Files made on the worker come back on the main thread in the order asked,
// with their notes; once their queue is gone, a write under way is finished
// but nothing comes back, and what was not begun is not made.
TEST(BackgroundWrites, MadeFilesComeBackInOrderAndToNoOneOnceTheirQueueIsGone) {
    ensureApplication();
    QTemporaryDir dir;
    QStringList back;
    {
        FileWriteQueue queue;
        for (const QString name : {"a", "b", "c"})
            queue.add(
                dir.filePath(name),
                [name](QStringList &notes) {
                    notes << name + " made";
                    return name.toUtf8();
                },
                [&back](const QStringList &notes) { back << notes; });
        ASSERT_TRUE(runUntil([&] { return back.size() == 3; }, 10000));
    }
    EXPECT_EQ(back, QStringList({"a made", "b made", "c made"}));
    QFile b(dir.filePath("b"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), "b");

    std::promise<void> begun, gone;
    std::shared_future<void> queueGone = gone.get_future().share();
    int called = 0;
    {
        FileWriteQueue queue;
        queue.add(
            dir.filePath("under way"),
            [&begun, queueGone](QStringList &) {
                begun.set_value();
                queueGone.wait();
                return QByteArray("made");
            },
            [&called](const QStringList &) { ++called; });
        queue.add(
            dir.filePath("not begun"), [](QStringList &) { return QByteArray("made"); },
            [&called](const QStringList &) { ++called; });
        begun.get_future().wait();
    }
    gone.set_value();
    ASSERT_TRUE(BackgroundWrites::wait(BackgroundWrites::made, 10000));
    QCoreApplication::sendPostedEvents();  // what was handed back
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("under way")));
    EXPECT_FALSE(QFile::exists(dir.filePath("not begun")));
}

// A folder where the run's record belongs is said once, on stderr, and runs
// go on without a record.
TEST(ScriptRunnerFolder, AFolderAtTheRecordIsSaidOnceAndRunsGoOn) {
    RunDay day;
    ASSERT_TRUE(QDir(day.dir.path()).mkpath(ShellScriptRunner::recordName() + "/inside"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(day.run(printing(kBrief)), true);
    day.ok.reset();
    EXPECT_EQ(day.run(printing(kBrief)), true);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "wrenfield: " + day.path(ShellScriptRunner::recordName()).toStdString() + " is a folder";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said more than once: " << said;
    EXPECT_TRUE(QFileInfo(day.path(ShellScriptRunner::recordName())).isDir());
}

// A folder at the run's path is removed beside the run: the run's processes
// are recorded while the removal still goes on (a crash meanwhile leaves
// what stops them behind).
TEST(ScriptRunnerFolder, TheRunIsRecordedWhileAFolderAtItsPathIsStillBeingRemoved) {
    RunDay day;
    HeldRemovals held;
    const QString runFile = QFileInfo(UnfinishedBrief::pathFor(day.brain->briefingURL())).fileName();
    day.put("brief.sh", "sleep 300 & echo $! > kid.tmp; mv kid.tmp kid.pid\nwait\n");
    ShellScriptRunner::Hooks hooks{[&] { QDir(day.dir.path()).mkpath(runFile + "/inside"); }, nullptr, nullptr};
    day.runner = std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, kKeeper, hooks,
                                                     day.times, day.env, "/home/sam");
    day.runner->run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
    const QByteArray kid = pidFrom(day, "kid.pid");
    EXPECT_TRUE(runUntil([&] { return day.read(ShellScriptRunner::recordName()).contains("\n" + kid + ' '); }, 10000))
        << day.read(ShellScriptRunner::recordName()).toStdString();
    EXPECT_EQ(held.paths().size(), 1u) << "the removal is asked, and held";
    day.runner.reset();
    EXPECT_TRUE(runUntil([&] { return gone(kid); }, 10000));
}

// A quit during a run whose script made a folder at its path waits for no
// removal of it: the folder is moved aside, and goes at the next start.
TEST(ScriptRunnerFolder, AQuitLeavesAFolderAtTheRunsPathToTheNextStart) {
    RunDay day;
    start(day, "mkdir \"$WRENFIELD_OUT\" && echo x > \"$WRENFIELD_OUT/x\" && echo > made\nexec sleep 300\n");
    ASSERT_TRUE(runUntil([&] { return day.has("made"); }));
    day.runner.reset();  // the program quits
    OffThreads::running().waitAll();
    const QDir dir(day.dir.path());
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden;
    const QStringList aside = dir.entryList({"*.writing.md.gone-*"}, all);
    ASSERT_EQ(aside.size(), 1) << dir.entryList(all).join(' ').toStdString();
    EXPECT_EQ(day.read(aside.first() + "/x"), "x\n");

    ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env, "/home/sam");
    ASSERT_TRUE(BackgroundWrites::waitAll(60000));
    EXPECT_EQ(dir.entryList({"*.writing.md*"}, all), QStringList());
}

// A folder that a quit left aside is removed beside the first run of the
// next start, which waits for nothing of it: neither when nothing was left
// running, nor after a crash, whose record is read (and what it lists
// stopped) while the removal goes on.
TEST(ScriptRunnerFolder, AStartWaitsForNoFolderBeingRemoved) {
    // At most this long a start waits for a record this program itself still
    // writes; a start held by the removal would wait all of it.
    constexpr qint64 kRecordWaitMs = 5000;
    for (const bool crashed : {false, true}) {
        SCOPED_TRACE(crashed ? "after a crash" : "after a quit");
        RunDay day;
        HeldRemovals held;
        const QString runFile = QFileInfo(UnfinishedBrief::pathFor(day.brain->briefingURL())).fileName();
        ASSERT_TRUE(QDir(day.dir.path()).mkpath(runFile + ".gone-1f2e3d/inside"));
        day.put("brief.sh", printing(kBrief));
        QProcess left;  // what the crashed run left running
        if (crashed) {
            left.start("sleep", {"300"});
            ASSERT_TRUE(left.waitForStarted());
            const auto entry = ProcTable::read(pid_t(left.processId()));
            ASSERT_TRUE(entry);
            day.put(ShellScriptRunner::recordName(), "boot " + QByteArray::fromStdString(ProcTable::bootId()) +
                                                         "\n1 1\n" + QByteArray::number(left.processId()) + ' ' +
                                                         QByteArray::number(entry->start) + "\n");
        }
        QElapsedTimer since;
        since.start();
        ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env,
                                 "/home/sam");
        EXPECT_EQ(runner.stoppingLeftovers(), crashed);
        ASSERT_TRUE(runUntil([&] { return !runner.stoppingLeftovers(); }));
        EXPECT_LT(since.elapsed(), kRecordWaitMs) << "the start waited for the removal";
        EXPECT_FALSE(day.has(ShellScriptRunner::recordName())) << "the record was read";
        EXPECT_TRUE(runUntil([&] { return left.state() == QProcess::NotRunning; }, 10000));
        runner.run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
        ASSERT_TRUE(runUntil([&] { return day.ok.has_value(); }));
        EXPECT_TRUE(*day.ok) << day.status().detail.toStdString();
        EXPECT_TRUE(runUntil([&] { return held.paths().size() == 1; }, 10000)) << "the removal is asked, and held";
        EXPECT_TRUE(day.has(runFile + ".gone-1f2e3d/inside"));
    }
}

// A quit while a folder is being removed, at a start or during a run, gives
// the removal up where it is: the program ends without waiting for it (its
// last step waits for every thread it started), and the folder goes at the
// next start.
TEST(ScriptRunnerFolder, AQuitDuringARemovalWaitsForNoneOfIt) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "during a run" : "at a start");
        RunDay day;
        HeldRemovals held;
        const QString runFile = QFileInfo(UnfinishedBrief::pathFor(day.brain->briefingURL())).fileName();
        const QDir dir(day.dir.path());
        const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden;
        if (running) {
            day.put("brief.sh", "echo > started\nexec sleep 300\n");
            ShellScriptRunner::Hooks hooks{[&] { dir.mkpath(runFile + "/inside"); }, nullptr, nullptr};
            day.runner = std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, kKeeper,
                                                             hooks, day.times, day.env, "/home/sam");
            day.runner->run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
            ASSERT_TRUE(runUntil([&] { return day.has("started"); }));
        } else {
            ASSERT_TRUE(dir.mkpath(runFile + ".gone-1f2e3d/inside"));
            day.runner = std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, kKeeper,
                                                             ShellScriptRunner::Hooks{}, day.times, day.env,
                                                             "/home/sam");
        }
        ASSERT_TRUE(runUntil([&] { return held.paths().size() == 1; }, 10000)) << "the removal is under way";

        day.runner.reset();  // the program quits
        auto quit = std::async(std::launch::async, [] { OffThreads::running().waitAll(); });
        const bool ended = quit.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!ended) held.release();
        quit.wait();
        EXPECT_TRUE(ended) << "the quit waited for the removal";
        const QStringList aside = dir.entryList({runFile + ".gone-*"}, all);
        ASSERT_EQ(aside.size(), 1) << dir.entryList(all).join(' ').toStdString();
        EXPECT_TRUE(day.has(aside.first() + "/inside")) << "the removal went on";

        ShellScriptRunner next(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env,
                               "/home/sam");
        held.release();
        ASSERT_TRUE(BackgroundWrites::waitAll(60000));
        EXPECT_EQ(dir.entryList({runFile + "*"}, all), QStringList());
    }
}
