#include "platform/opener/started_program.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <glib.h>
#pragma pop_macro("signals")

namespace {

// In the child, before the program starts (async-signal-safe calls only): the
// default action of the signals this process ignores, as a program started
// from the desktop's menu has.
void defaultSignals(gpointer) {
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace

std::unique_ptr<StartedProgram> StartedProgram::start(const QList<QByteArray> &argv, const QByteArray &folder,
                                                      const QList<QByteArray> &environment, Ended ended,
                                                      QString *error) {
    if (argv.isEmpty()) {
        if (error) *error = QStringLiteral("no program to start");
        return nullptr;
    }
    std::vector<char *> args, env;
    for (const QByteArray &a : argv) args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    for (const QByteArray &e : environment) env.push_back(const_cast<char *>(e.constData()));
    env.push_back(nullptr);
    GPid pid = 0;
    GError *failed = nullptr;
    // Our child, reaped only here (GLib would reap it out of sight).
    if (!g_spawn_async(folder.isEmpty() ? nullptr : folder.constData(), args.data(), env.data(),
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), &defaultSignals, nullptr, &pid,
                       &failed)) {
        if (error) *error = QString::fromUtf8(failed->message);
        g_clear_error(&failed);
        return nullptr;
    }
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        g_child_watch_add(
            pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
        return std::unique_ptr<StartedProgram>(new StartedProgram(pid, -1, {}));
    }
    return std::unique_ptr<StartedProgram>(new StartedProgram(pid, fd, std::move(ended)));
}

StartedProgram::StartedProgram(pid_t pid, int pidFd, Ended ended) : pid_(pid), pidFd_(pidFd), ended_(std::move(ended)) {
    if (pidFd_ < 0) return;
    end_ = new QSocketNotifier(pidFd_, QSocketNotifier::Read);
    QObject::connect(end_, &QSocketNotifier::activated, [this] { reap(); });
}

StartedProgram::~StartedProgram() {
    if (end_) stopWatching();
}

void StartedProgram::stopWatching() {
    end_->setEnabled(false);
    end_->deleteLater();
    end_ = nullptr;
    ::close(pidFd_);
    pidFd_ = -1;
}

void StartedProgram::reap() {
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG) != 0) {
        if (errno == EINTR) return;  // the notifier asks again
        // Reaped elsewhere: how it ended is not known, and its end can't be heard any more.
        ended_ = {};
        stopWatching();
        return;
    }
    if (info.si_pid == 0) return;
    end_->setEnabled(false);
    const bool well = info.si_code == CLD_EXITED && info.si_status == 0;
    if (Ended ended = std::move(ended_)) ended(well);  // may delete this
}
