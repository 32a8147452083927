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
    pid_t pgrp = 0;                // its process group
    pid_t session = 0;             // its session
    char state = 0;                // 'Z': ended, not yet reaped by its parent (see read())
    unsigned long long start = 0;  // start time in clock ticks after boot (field 22 of /proc/<pid>/stat)
    bool exiting = false;          // on its way out (PF_EXITING): a wait in the kernel now is part of its end

    bool ended() const { return state == 'Z' || state == 'X'; }
    // Waits in the kernel where no signal reaches it (state D), and not as
    // part of its end: a process that dies waits so while many others end
    // with it (their memory maps taken down under one lock).
    bool stuck() const { return state == 'D' && !exiting; }
};

// A line of /proc/<pid>/stat read into an entry for `pid`; nothing when the
// line is not whole.
std::optional<Entry> parse(pid_t pid, const char *stat);

// One process; nothing when it is gone (or /proc cannot be read). A process
// whose first thread ended while another runs on has not ended: its state is
// that thread's.
std::optional<Entry> read(pid_t pid);

// Every process /proc lists.
std::vector<Entry> all();

// Whether the kernel lists each thread's children (/proc/<pid>/task/<tid>/children).
bool childrenListed();

// Appends the children of the process, from the children lists of each of
// its threads; nothing when the process is gone.
void children(pid_t pid, std::vector<pid_t> &out);

// Whether the environment the process started with (/proc/PID/environ)
// holds `variable` ("NAME=VALUE") whole: unknown when it cannot be read (the
// process is gone, is another user's, or keeps its memory from others, as one
// that made itself not dumpable does).
enum class Holds { no, yes, unknown };
Holds environmentHolds(pid_t pid, const std::string &variable);

// The process name of `pid` (/proc/PID/comm), with what could break a line
// of text made a '?'; "?" when it cannot be read.
std::string name(pid_t pid);

// The id of this boot of the machine (/proc/sys/kernel/random/boot_id); empty
// when it cannot be read. Start times count from the boot.
std::string bootId();

}  // namespace ProcTable
