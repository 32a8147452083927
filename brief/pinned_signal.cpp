#include "brief/pinned_signal.h"

#include "brief/proc_table.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace PinnedSignal {

namespace {

// The pin of the process recorded as `pid` started at `start`; -1 when it is
// gone or the pid names another process now. The recorded process started
// before the pin was taken: when the start time read now is the recorded
// one, the pinned process is the recorded one, and a signal through the pin
// reaches it or nothing (once reaped, the pin names no process, whoever
// takes the pid afterwards).
int pin(pid_t pid, unsigned long long start) {
    if (pid <= 1) return -1;
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return -1;
    const auto e = ProcTable::read(pid);
    if (e && e->start == start) return fd;
    ::close(fd);
    return -1;
}

bool sendThrough(int pinFd, int signal) { return ::syscall(SYS_pidfd_send_signal, pinFd, signal, nullptr, 0) == 0; }

}  // namespace

bool send(pid_t pid, unsigned long long start, int signal) {
    const int fd = pin(pid, start);
    if (fd < 0) return false;
    const bool sent = sendThrough(fd, signal);
    ::close(fd);
    return sent;
}

bool sendAndWait(pid_t pid, unsigned long long start, int signal, int ms) {
    const int fd = pin(pid, start);
    if (fd < 0) return false;
    bool ended = false;
    if (sendThrough(fd, signal)) {
        // A pin reads as ready once its process has ended.
        pollfd p{fd, POLLIN, 0};
        int n;
        while ((n = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {}
        ended = n > 0;
    }
    ::close(fd);
    return ended;
}

std::vector<pid_t> killGroup(pid_t group, pid_t session) {
    std::vector<pid_t> killed;
    if (group <= 1 || group == ::getpgrp()) return killed;
    std::vector<std::pair<pid_t, unsigned long long>> seen;
    for (bool fresh = true; fresh;) {
        fresh = false;
        for (const ProcTable::Entry &e : ProcTable::all()) {
            if (e.pgrp != group || e.session != session || e.ended()) continue;
            const std::pair<pid_t, unsigned long long> key{e.pid, e.start};
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            fresh = true;
            if (send(e.pid, e.start, SIGKILL)) killed.push_back(e.pid);
        }
    }
    return killed;
}

}  // namespace PinnedSignal
