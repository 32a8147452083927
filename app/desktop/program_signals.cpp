/*
 * A termination signal becomes an ordinary quit in two steps: the handler writes a byte to one end
 * of a socket pair, and a notifier on the other end calls quit from the event loop.
 */
#include "app/desktop/program_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace ProgramSignals {

namespace {

int quitPair[2] = {-1, -1};

// Only write() is called here, as it is async-signal-safe and QCoreApplication::quit() is not.
void onQuitSignal(int) {
    const char c = 1;
    // Non-blocking: a pair already holding a byte is enough to quit.
    [[maybe_unused]] auto n = ::write(quitPair[1], &c, 1);
}

}  // namespace

void ignoreFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

void quitOnSignals(QObject *owner) {
    // Without a pair no handler is installed, so the signals keep their earlier disposition.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitPair) != 0) return;
    auto *n = new QSocketNotifier(quitPair[0], QSocketNotifier::Read, owner);
    QObject::connect(n, &QSocketNotifier::activated, owner, [] {
        char c;
        [[maybe_unused]] auto r = ::read(quitPair[0], &c, 1);
        QCoreApplication::quit();
    });
    // Handlers go in last, once the pair and its notifier exist to receive the byte.
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

std::pair<int, int> quitDescriptors() { return {quitPair[0], quitPair[1]}; }

}  // namespace ProgramSignals
