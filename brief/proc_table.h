#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// What /proc tells of the processes: enough to follow the tree of processes
// and to know a process again. Plain POSIX calls only, so that it also works
// while the program exits.
namespace ProcTable {

struct Entry {
    pid_t pid = 0;
    pid_t ppid = 0;
    char state = 0;                // 'Z': ended, not yet reaped by its parent
    unsigned long long start = 0;  // start time in clock ticks after boot (field 22 of /proc/<pid>/stat)

    bool ended() const { return state == 'Z' || state == 'X'; }
};

// One process; nothing when it is gone (or /proc cannot be read).
std::optional<Entry> read(pid_t pid);

// Every process /proc lists.
std::vector<Entry> all();

// Whether the kernel lists each thread's children (/proc/<pid>/task/<tid>/children).
bool childrenListed();

// Appends the children of the process, from the children lists of each of
// its threads; nothing when the process is gone.
void children(pid_t pid, std::vector<pid_t> &out);

// Whether the environment the process was started with holds `entry`
// ("NAME=value", whole); nothing when no environment could be read (the
// process is gone, or is between the two halves of an exec, when its new
// environment is not in place yet).
std::optional<bool> environHas(pid_t pid, const std::string &entry);

// Whether the process runs the same executable file as this one (a fork of
// this program that has not started another program yet); false when either
// cannot be told.
bool runsThisExecutable(pid_t pid);

// The id of this boot of the machine (/proc/sys/kernel/random/boot_id); empty
// when it cannot be read. Start times count from the boot.
std::string bootId();

}  // namespace ProcTable
