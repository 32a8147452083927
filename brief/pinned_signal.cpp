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
                              std::vector<Pinned> *refused, const std::vector<Pinned> &recorded) {
    std::vector<Pinned> killed;
    if (group <= 1 || group == ::getpgrp()) return killed;
    enum class Leader { recorded, gone, another };
    const auto leader = [&] {
        const auto e = ProcTable::read(group);
        return !e ? Leader::gone : e->start == leaderStart ? Leader::recorded : Leader::another;
    };
    const auto in = [](const std::vector<Pinned> &list, const Pinned &p) {
        return std::any_of(list.begin(), list.end(),
                           [&](const Pinned &q) { return q.pid == p.pid && q.start == p.start; });
    };
    // Still there (ended or not) in the group: the group's number is not free.
    const auto holdsTheNumber = [group](const Pinned &p) {
        const auto e = ProcTable::read(p.pid);
        return e && e->start == p.start && e->pgrp == group;
    };
    // The run's processes found so far; the others, not the run's or not told.
    std::vector<Pinned> runs, others, untold;
    for (bool fresh = true; fresh;) {
        fresh = false;
        if (leader() == Leader::another) break;
        const std::vector<ProcTable::Entry> table = ProcTable::all();
        // Looked at again after the look: a leader of another start may have
        // been there during it (nothing it found is taken), the recorded one
        // was there all through it, and one gone may have gone during it (its
        // members tell).
        const Leader after = leader();
        if (after == Leader::another || (after == Leader::gone && mark.empty())) break;
        struct Member {
            Pinned p;
            ProcTable::Holds mark;
        };
        std::vector<Member> members;
        for (const ProcTable::Entry &e : table) {
            const Pinned p{e.pid, e.start};
            if (e.pgrp != group || e.session != session || e.ended() || in(runs, p)) continue;
            using ProcTable::Holds;
            const Holds h = after == Leader::recorded || in(recorded, p) ? Holds::yes
                            : in(others, p)                              ? Holds::no
                            : in(untold, p)                              ? Holds::unknown
                                                                         : ProcTable::environmentHolds(e.pid, mark);
            members.push_back({p, h});
        }
        // The group is the run's through the look when a member known as the
        // run's was in it during the look and still is after it.
        const bool ours = after == Leader::recorded || std::any_of(runs.begin(), runs.end(), holdsTheNumber) ||
                          std::any_of(members.begin(), members.end(), [&](const Member &m) {
                              return m.mark == ProcTable::Holds::yes && holdsTheNumber(m.p);
                          });
        for (const Member &m : members) {
            if (!ours && m.mark != ProcTable::Holds::yes) {
                std::vector<Pinned> &judged = m.mark == ProcTable::Holds::no ? others : untold;
                if (!in(judged, m.p)) judged.push_back(m.p);
                continue;
            }
            runs.push_back(m.p);
            fresh = true;
            const int fd = pin(m.p.pid, m.p.start);
            if (fd < 0) continue;
            const Outcome outcome = sendThrough(fd, SIGKILL);
            ::close(fd);
            if (outcome == Outcome::sent) killed.push_back(m.p);
            if (outcome == Outcome::refused && refused) refused->push_back(m.p);
        }
    }
    if (refused)
        for (const Pinned &p : untold)
            if (!in(runs, p)) refused->push_back(p);
    return killed;
}

}  // namespace PinnedSignal
