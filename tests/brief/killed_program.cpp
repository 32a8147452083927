// A program of its own for the runner's tests: it runs the app folder's
// brief.sh under a real runner, keeper and clock until the script has
// written the file READY and the run's record lists the keeper and the
// script's group, and then is killed (SIGKILL), as a crash would end it.
// With "--hold TEST" it first starts a child that keeps its end of the
// keeper's socket open, and writes that child's pid to "holder.pid"; the
// child ends with the test that started this program, TEST its pid (never
// before: it outlives this program). Once that test has ended, no child is
// made, and "holder.pid" says -1.
//   brief_killed_program KEEPER FOLDER READY GRACE_SECONDS LOOK_SECONDS [--hold TEST] [--quit]
// With "--quit" it quits once the script is ready instead of being killed.
// With "--next-start" it is the next start instead: it makes a runner over
// FOLDER, waits until what an earlier run left running was stopped, and ends.
//   brief_killed_program --next-start KEEPER FOLDER GRACE_SECONDS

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

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Runs the event loop until `ready` holds, or 20 s passed.
void waitFor(const std::function<bool()> &ready) {
    QEventLoop loop;
    QTimer look;
    QElapsedTimer since;
    since.start();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (ready() || since.hasExpired(20000)) loop.quit();
    });
    look.start(10);
    if (!ready()) loop.exec();
}

// A child that ends once the test, the process that started this program,
// has ended; none (-1) when it has ended already. The pin is the test's while
// the test is still this program's parent after it was taken.
pid_t holdUntilTheTestEnds(pid_t test) {
    if (test <= 1) return -1;
    const int pin = int(::syscall(SYS_pidfd_open, test, 0));
    if (pin < 0) return -1;
    if (::getppid() != test) {
        ::close(pin);
        return -1;
    }
    const pid_t holder = ::fork();
    if (holder == 0) {
        pollfd p{pin, POLLIN, 0};  // readable once the test has ended
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {}
        ::_exit(0);
    }
    ::close(pin);
    return holder;
}

void writePid(const QDir &folder, pid_t pid) {
    const QByteArray line = QByteArray::number(pid) + '\n';
    const QByteArray tmp = QFile::encodeName(folder.filePath("holder.tmp"));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0 && ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::close(fd) == 0)
        ::rename(tmp.constData(), QFile::encodeName(folder.filePath("holder.pid")).constData());
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool nextStart = args.value(1) == "--next-start";
    if (args.size() < (nextStart ? 5 : 6)) {
        std::fprintf(stderr,
                     "usage: brief_killed_program KEEPER FOLDER READY GRACE_SECONDS LOOK_SECONDS [--hold TEST] "
                     "[--quit]\n"
                     "       brief_killed_program --next-start KEEPER FOLDER GRACE_SECONDS\n");
        return 2;
    }
    const int at = nextStart ? 2 : 1;  // where KEEPER is
    const QDir folder(args[at + 1]);
    SystemClock clock;
    MemoryDefaults defaults;
    defaults.setBool("setupDone", true);
    FakeCalendarBridge ding;
    ding.now = [&clock] { return clock.now(); };
    ding.granted = ding.asked = true;
    Brain brain(defaults, folder.path(), clock, ding, 60.0, Cal(QTimeZone("Europe/Berlin")));
    QtScheduler scheduler;
    RunnerTimes times;
    times.grace = args[nextStart ? at + 2 : 4].toDouble();
    if (!nextStart) times.poll = args[5].toDouble();
    ShellScriptRunner runner(brain, clock, scheduler, args[at], {}, times, QProcessEnvironment::systemEnvironment(),
                             "/home/sam");
    if (nextStart) {
        waitFor([&] { return !runner.stoppingLeftovers(); });
        return runner.stoppingLeftovers() ? 1 : 0;
    }
    runner.run(folder.filePath("brief.sh"), false, nullptr);

    // Until the script is ready (20 s at most, then killed all the same).
    waitFor([&] {
        if (!QFile::exists(folder.filePath(args[3]))) return false;
        QFile record(folder.filePath(ShellScriptRunner::recordName()));
        return record.open(QIODevice::ReadOnly) && record.readAll().contains("\ngroup ");
    });
    if (const qsizetype hold = args.indexOf("--hold"); hold > 0)
        writePid(folder, holdUntilTheTestEnds(pid_t(args.value(hold + 1).toInt())));
    if (args.contains("--quit")) return 0;  // the runner goes: a quit during the run
    std::fflush(nullptr);
    ::raise(SIGKILL);
    return 1;
}
