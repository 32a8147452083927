// The program's signal dispositions: the signals that quit it, through a
// socket pair no child inherits, and the file-size signal it ignores.

#include "app/desktop/program_signals.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QCoreApplication &application() {
    static int argc = 1;
    static char name[] = "program_signals_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace

// Logout (SIGHUP as well as SIGTERM), Ctrl-C: each ends the event loop, so the
// program ends as Quit ends it, and the pair it is told through stays the
// program's own.
TEST(ProgramSignals, TheQuitSignalsEndTheEventLoopThroughAPairNoChildInherits) {
    QCoreApplication &app = application();
    QObject owner;
    ProgramSignals::quitOnSignals(&owner);
    const auto [readEnd, writeEnd] = ProgramSignals::quitDescriptors();
    ASSERT_GE(readEnd, 0);
    ASSERT_GE(writeEnd, 0);
    for (int fd : {readEnd, writeEnd}) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
    EXPECT_TRUE(::fcntl(writeEnd, F_GETFL) & O_NONBLOCK) << "the handler must never block";

    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        bool ranOn = false;
        QTimer::singleShot(0, &app, [sig] { ::raise(sig); });
        QTimer::singleShot(30000, &app, [&ranOn] { ranOn = true, QCoreApplication::exit(1); });  // only a safety
        EXPECT_EQ(app.exec(), 0);
        EXPECT_FALSE(ranOn);
    }
}

// A write past the file-size limit fails with EFBIG instead of ending the
// process, in a child that does not ignore the signal itself.
TEST(ProgramSignals, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
    char path[] = "/tmp/program-signals-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored);
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            if (ignored) ProgramSignals::ignoreFileSizeLimit();
            const rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            char block[4096] = {};
            const ssize_t n = ::pwrite(fd, block, sizeof block, 0);
            ::_exit(n == 1024 && ::pwrite(fd, block, 1, 2048) < 0 && errno == EFBIG ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        }
    }
    ::close(fd);
    ::unlink(path);
}
