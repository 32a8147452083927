#pragma once

#include <sys/types.h>

// Signals one process known by pid and start time. The process is pinned
// first (a pidfd), then its start time is read again, and the signal goes
// through the pin: a pid that another process took is never signalled.
// Plain POSIX and Linux calls only.
namespace PinnedSignal {

// True when the signal was sent to that very process (still running or not
// yet reaped); false when it is gone, its pid names another process, or the
// kernel cannot pin it.
bool send(pid_t pid, unsigned long long start, int signal);

}  // namespace PinnedSignal
