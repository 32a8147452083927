#include "brief/pinned_signal.h"

#include "brief/proc_table.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace PinnedSignal {

namespace {

long long nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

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

Outcome sendThrough(int pinFd, int signal) {
    if (::syscall(SYS_pidfd_send_signal, pinFd, signal, nullptr, 0) == 0) return Outcome::sent;
    return errno == EPERM ? Outcome::refused : Outcome::gone;
}

// Waits until the pin reads as ended (a pin is ready once its process has
// ended), `cancel` is readable or `until` has come; true when it ended.
bool waitOn(int pinFd, long long until, int cancel) {
    pollfd fds[2] = {{pinFd, POLLIN, 0}, {cancel, POLLIN, 0}};
    for (;;) {
        const long long left = std::max(0LL, until - nowMs());
        const int n = ::poll(fds, cancel >= 0 ? 2 : 1, int(std::min<long long>(left, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (fds[0].revents & POLLIN);
    }
}

}  // namespace

Outcome sendTo(pid_t pid, unsigned long long start, int signal) {
    const int fd = pin(pid, start);
    if (fd < 0) return Outcome::gone;
    const Outcome outcome = sendThrough(fd, signal);
    ::close(fd);
    return outcome;
}

bool send(pid_t pid, unsigned long long start, int signal) { return sendTo(pid, start, signal) == Outcome::sent; }

bool stuck(pid_t pid, unsigned long long start) {
    const auto e = ProcTable::read(pid);
    return e && e->start == start && e->stuck();
}

bool sendAndWait(pid_t pid, unsigned long long start, int signal, int ms, int cancel) {
    const int fd = pin(pid, start);
    if (fd < 0) return false;
    const bool ended = sendThrough(fd, signal) == Outcome::sent && waitOn(fd, nowMs() + ms, cancel);
    ::close(fd);
    return ended;
}

std::vector<Pinned> waitForEnds(const std::vector<Pinned> &processes, int ms, int cancel) {
    const long long until = nowMs() + ms;
    std::vector<Pinned> running;
    for (const Pinned &p : processes) {
        const int fd = pin(p.pid, p.start);
        if (fd < 0) continue;  // gone already
        if (!waitOn(fd, until, cancel)) running.push_back(p);
        ::close(fd);
    }
    return running;
}

std::vector<Pinned> killGroup(pid_t group, pid_t session, unsigned long long leaderStart, const std::string &mark,
                              std::vector<Pinned> *refused) {
    std::vector<Pinned> killed;
    if (group <= 1 || group == ::getpgrp()) return killed;
    enum class Leader { recorded, gone, another };
    const auto leader = [&] {
        const auto e = ProcTable::read(group);
        return !e ? Leader::gone : e->start == leaderStart ? Leader::recorded : Leader::another;
    };
    std::vector<std::pair<pid_t, unsigned long long>> seen;
    for (bool fresh = true; fresh;) {
        fresh = false;
        if (leader() == Leader::another) break;
        const std::vector<ProcTable::Entry> table = ProcTable::all();
        // Looked at again after the look: a leader of another start may have
        // been there during it (nothing it found is taken), the recorded one
        // was there all through it, and one gone may have gone during it (the
        // mark is asked for).
        const Leader after = leader();
        if (after == Leader::another || (after == Leader::gone && mark.empty())) break;
        for (const ProcTable::Entry &e : table) {
            if (e.pgrp != group || e.session != session || e.ended()) continue;
            const std::pair<pid_t, unsigned long long> key{e.pid, e.start};
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(key);
            fresh = true;
            const int fd = pin(e.pid, e.start);
            if (fd < 0) continue;
            // The environment is read while the pin holds the process: should
            // it be reaped meanwhile, the signal through the pin reaches no one.
            const bool ours = after == Leader::recorded || ProcTable::environmentHolds(e.pid, mark);
            const Outcome outcome = ours ? sendThrough(fd, SIGKILL) : Outcome::gone;
            ::close(fd);
            if (outcome == Outcome::sent) killed.push_back({e.pid, e.start});
            if (outcome == Outcome::refused && refused) refused->push_back({e.pid, e.start});
        }
    }
    return killed;
}

}  // namespace PinnedSignal
