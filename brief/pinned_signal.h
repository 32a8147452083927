#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Signals one process known by pid and start time. The process is pinned
// first (a pidfd), then its start time is read again, and the signal goes
// through the pin: a pid that another process took is never signalled.
// Plain POSIX and Linux calls only.
namespace PinnedSignal {

// What became of one signal.
enum class Outcome {
    sent,     // to that very process (still running or not yet reaped)
    gone,     // it is gone, its pid names another process, or the kernel cannot pin it
    refused,  // it runs, but this process may not signal it
};

Outcome sendTo(pid_t pid, unsigned long long start, int signal);

// True when the signal was sent to that very process (sendTo gave `sent`).
bool send(pid_t pid, unsigned long long start, int signal);

// Whether the process, known by pid and start time, runs but waits in the
// kernel where no signal reaches it until the wait ends (state D, not as
// part of its end): a KILL sent to it has not ended it, and cannot before that.
bool stuck(pid_t pid, unsigned long long start);

// As send(), then waits up to `ms` for that process to end, or until
// `cancel` (a descriptor, -1 for none) is readable; true when it was
// signalled and has ended.
bool sendAndWait(pid_t pid, unsigned long long start, int signal, int ms, int cancel = -1);

// Waits up to `ms` (or until `cancel` is readable) for each process, known by
// pid and start time, to end. Returns those that still run.
struct Pinned {
    pid_t pid;
    unsigned long long start;
};
std::vector<Pinned> waitForEnds(const std::vector<Pinned> &processes, int ms, int cancel = -1);

// Kills every running process of the process group `group` in the session
// `session`, each through its pin, and looks again until a look finds none
// it has not killed yet (one forked meanwhile is found by the next look).
// A group's number is not handed out again while any process has it, so the
// whole group is the run's while one of its members is known as the run's:
// its leader (the process whose pid is the group's number) started at
// `leaderStart`, a process of `recorded` (by pid and start time), or one
// whose environment holds `mark` ("NAME=VALUE", the run's mark). A leader of
// another start means the number is someone else's now, and nothing is
// killed. A group with no such member may have taken the number once the
// run's processes had all ended (anyone's job may): none of it is killed,
// and a member whose environment cannot be read (as one that made itself not
// dumpable keeps it) could not be told from the run's. With no mark (a record
// of an older form) only the group of the recorded leader is killed. The
// program's own group is never killed. Returns the processes it killed, and
// in `refused` (when given) those it may not signal and those it could not tell.
std::vector<Pinned> killGroup(pid_t group, pid_t session, unsigned long long leaderStart, const std::string &mark,
                              std::vector<Pinned> *refused = nullptr, const std::vector<Pinned> &recorded = {});

}  // namespace PinnedSignal
