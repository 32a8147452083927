#pragma once

#include <sys/types.h>

#include <vector>

// Signals one process known by pid and start time. The process is pinned
// first (a pidfd), then its start time is read again, and the signal goes
// through the pin: a pid that another process took is never signalled.
// Plain POSIX and Linux calls only.
namespace PinnedSignal {

// True when the signal was sent to that very process (still running or not
// yet reaped); false when it is gone, its pid names another process, or the
// kernel cannot pin it.
bool send(pid_t pid, unsigned long long start, int signal);

// As send(), then waits up to `ms` for that process to end; true when it
// was signalled and has ended.
bool sendAndWait(pid_t pid, unsigned long long start, int signal, int ms);

// Kills every running process of the process group `group` in the session
// `session`, each through its pin, and looks again until a look finds none
// it has not killed yet (one forked meanwhile is found by the next look).
// The program's own group is never killed. Returns the pids it killed.
std::vector<pid_t> killGroup(pid_t group, pid_t session);

}  // namespace PinnedSignal
