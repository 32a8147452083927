// A program of its own for the runner's tests: it runs the app folder's
// brief.sh under a real runner, keeper and clock until the script has
// written the file READY and the run's record lists the keeper and the
// script's group, and then is killed (SIGKILL), as a crash would end it. With "--hold" it first starts a
// child that keeps its end of the keeper's socket open and never ends, and
// writes that child's pid to "holder.pid".
//   brief_killed_program KEEPER FOLDER READY GRACE_SECONDS LOOK_SECONDS [--hold]

#include "brief/script_runner.h"
#include "fake_calendar_bridge.h"
#include "platform/core/qt_scheduler.h"
#include "platform/stores/memory_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimeZone>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: brief_killed_program KEEPER FOLDER READY GRACE_SECONDS LOOK_SECONDS [--hold]\n");
        return 2;
    }
    const QDir folder(args[2]);
    SystemClock clock;
    MemoryDefaults defaults;
    defaults.setBool("setupDone", true);
    FakeCalendarBridge ding;
    ding.now = [&clock] { return clock.now(); };
    ding.granted = ding.asked = true;
    Brain brain(defaults, folder.path(), clock, ding, 60.0, Cal(QTimeZone("Europe/Berlin")));
    QtScheduler scheduler;
    RunnerTimes times;
    times.grace = args[4].toDouble();
    times.poll = args[5].toDouble();
    ShellScriptRunner runner(brain, clock, scheduler, args[1], {}, times, QProcessEnvironment::systemEnvironment(),
                             "/home/sam");
    runner.run(folder.filePath("brief.sh"), false, nullptr);

    // Until the script is ready (20 s at most, then killed all the same).
    auto ready = [&] {
        if (!QFile::exists(folder.filePath(args[3]))) return false;
        QFile record(folder.filePath(ShellScriptRunner::recordName()));
        return record.open(QIODevice::ReadOnly) && record.readAll().contains("\ngroup ");
    };
    QEventLoop loop;
    QTimer look;
    QElapsedTimer since;
    since.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (ready() || since.hasExpired(20000)) loop.quit();
    });
    look.start(10);
    if (!ready()) loop.exec();

    if (args.contains("--hold")) {
        const pid_t holder = ::fork();
        if (holder == 0)
            for (;;) ::pause();
        const QByteArray line = QByteArray::number(holder) + '\n';
        const QByteArray tmp = QFile::encodeName(folder.filePath("holder.tmp"));
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0 && ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::close(fd) == 0)
            ::rename(tmp.constData(), QFile::encodeName(folder.filePath("holder.pid")).constData());
    }
    std::fflush(nullptr);
    ::raise(SIGKILL);
    return 1;
}
