#pragma once

// A day for the runner's tests: real file times, a real clock and scheduler,
// real shell scripts and fake AI tools (small scripts, never a real AI).

#include "brief/script_runner.h"
#include "brief_day.h"
#include "event_loop.h"
#include "platform/core/qt_scheduler.h"

#include <QFileDevice>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable, the keeper of each run"
#endif
// The program's executable: each run's keeper.
inline const QString kKeeper = QStringLiteral(WF_PROGRAM);

inline const QByteArray kBrief = "# Monday, gently\n## Word\n**Serendipity** is the word of the day.\n";

// True when the process has ended (a zombie nobody reaps counts as ended, and
// so does one seen dead while it is reaped).
inline bool gone(const QByteArray &pid) {
    QFile stat("/proc/" + pid.trimmed() + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return line.isEmpty() || state == "Z" || state == "X";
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
        runner = std::make_unique<ShellScriptRunner>(*brain, realClock, scheduler, kKeeper, hooks, times, env, "/home/sam");
        runner->run(script, evening, [this](bool r) { ++doneCalls, ok = r; });
        runUntil([this] { return ok.has_value(); });
        return ok;
    }
    // A program of its own (a forked copy of this process) runs brief.sh until
    // the script has written `ready`, then runs `last` and is killed -9.
    // Returns its wait status; none when it could not be waited for.
    std::optional<int> runInAProgramKilledOnce(const QString &ready, const std::function<void()> &last = {}) {
        std::fflush(nullptr);
        const pid_t program = ::fork();
        if (program == 0) {
            ShellScriptRunner own(*brain, realClock, scheduler, kKeeper, {}, times, env, "/home/sam");
            own.run(path("brief.sh"), false, nullptr);
            runUntil([&] { return has(ready); }, 20000);
            if (last) last();
            ::raise(SIGKILL);
        }
        int how = 0;
        if (program < 0 || ::waitpid(program, &how, 0) != program) return std::nullopt;
        return how;
    }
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
