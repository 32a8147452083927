#include "brief/pinned_signal.h"

#include "brief/proc_table.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace PinnedSignal {

bool send(pid_t pid, unsigned long long start, int signal) {
    if (pid <= 1) return false;
    const int pin = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pin < 0) return false;
    // The pin holds the process that had the pid when it was taken. The
    // recorded process started before that: when the start time read now is
    // the recorded one, the pinned process is the recorded one, and a signal
    // through the pin reaches it or nothing (once reaped, the pin names no
    // process, whoever takes the pid afterwards).
    const auto e = ProcTable::read(pid);
    const bool same = e && e->start == start;
    const bool sent = same && ::syscall(SYS_pidfd_send_signal, pin, signal, nullptr, 0) == 0;
    ::close(pin);
    return sent;
}

}  // namespace PinnedSignal
