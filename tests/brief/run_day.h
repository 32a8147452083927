#pragma once

// A day for the runner's tests: real file times, a real clock and scheduler,
// real shell scripts and fake AI tools (small scripts, never a real AI).

#include "brief/script_runner.h"
#include "brief_day.h"
#include "event_loop.h"
#include "platform/core/qt_scheduler.h"

#include <QDir>
#include <QFileDevice>
#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable, the keeper of each run"
#endif
// The program's executable: each run's keeper.
inline const QString kKeeper = QStringLiteral(WF_PROGRAM);

inline const QByteArray kBrief = "# Monday, gently\n## Word\n**Serendipity** is the word of the day.\n";

// True when the process has ended (a zombie nobody reaps counts as ended, and
// so does one seen dead while it is reaped; one whose first thread ended
// while another runs on does not).
inline bool gone(const QByteArray &pid) {
    QFile stat("/proc/" + pid.trimmed() + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    if (line.isEmpty()) return true;
    if (state != "Z" && state != "X") return false;
    return QDir("/proc/" + pid.trimmed() + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() <= 1;
}

struct RunDay : BriefDay {
    RunDay() : BriefDay(QDateTime::currentDateTimeUtc()) { ensureApplication(); }  // file times are real

    SystemClock realClock;
    QtScheduler scheduler;
    RunnerTimes times;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList promptWrites;
    std::optional<QByteArray> prompt;  // what the prompt hook writes
    std::unique_ptr<ShellScriptRunner> runner;
    int doneCalls = 0;
    std::optional<bool> ok;

    std::optional<bool> run(const QByteArray &script, bool evening = false) {
        put("brief.sh", script);
        return runScript(path("brief.sh"), evening);
    }
    std::optional<bool> runScript(const QString &script, bool evening) {
        ShellScriptRunner::Hooks hooks{nullptr, [this](bool e) {
                                           promptWrites << (e ? "evening" : "morning");
                                           if (prompt) put("brief-prompt.md", *prompt);
                                       }};
        runner =
            std::make_unique<ShellScriptRunner>(*brain, realClock, scheduler, kKeeper, hooks, times, env, "/home/sam");
        runner->run(script, evening, [this](bool r) { ++doneCalls, ok = r; });
        runUntil([this] { return ok.has_value(); });
        return ok;
    }
#ifdef WF_KILLED_PROGRAM  // the program of its own that runs brief.sh and is killed
    // How brief_killed_program ended: by itself with a code, or by a signal.
    struct Ended {
        bool bySignal;
        int code;  // the exit code, or the signal
    };
    // Runs brief_killed_program with `args`, through `wrapper` when given
    // (a program that runs the program named after "--exec"); none when it
    // did not end within a minute.
    std::optional<Ended> runKilledProgram(const QStringList &args, const QString &wrapper = QString()) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        if (wrapper.isEmpty())
            program.start(WF_KILLED_PROGRAM, args);
        else
            program.start(wrapper, QStringList{"--exec", WF_KILLED_PROGRAM} + args);
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished(10000);
            return std::nullopt;
        }
        // A crashed process's exit code is its signal.
        return Ended{program.exitStatus() == QProcess::CrashExit, program.exitCode()};
    }
    // A program of its own (brief_killed_program) runs brief.sh with this
    // day's grace under `keeper` and looks until the script has written
    // `ready` (and the run's record lists the keeper and the script's
    // group); it is then killed -9. With `hold`, a child of that program
    // keeps its end of the keeper's socket open until the test ends (its pid
    // in "holder.pid"). Returns the signal that ended the program; none when
    // it did not end by a signal within a minute.
    std::optional<int> runInAProgramKilledOnce(const QString &ready, bool hold = false,
                                               const QString &keeper = kKeeper) {
        QStringList args{keeper, dir.path(), ready, QString::number(times.grace), QString::number(times.poll)};
        if (hold) args << "--hold" << QString::number(QCoreApplication::applicationPid());
        const auto ended = runKilledProgram(args);
        if (!ended || !ended->bySignal) return std::nullopt;
        return ended->code;
    }
#endif
    BriefStatus status() const { return decodeBriefStatus(read("brief-status.json")).value_or(BriefStatus{}); }
    QString morningFile() const { return QFileInfo(brain->briefingURL()).fileName(); }
    // Today's brief from an hour ago.
    void earlierBrief() {
        put(morningFile(), "# Earlier today\n## Word\n**Petrichor** after the rain.\n");
        QFile f(brain->briefingURL());
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
    }
};

inline QByteArray printing(const QByteArray &text) { return "cat <<'EOF'\n" + text + "EOF\n"; }
