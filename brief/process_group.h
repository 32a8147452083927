#pragma once

#include <sys/types.h>

// The brief script and everything it starts form one process group (the
// script's process leads it), so the whole group can be stopped at once.
namespace ProcessGroup {

// Sends `signal` to every process of the group; nothing when it is empty.
void signal(pid_t group, int signal);

// True while a process of the group is still running (a zombie, ended but not
// yet reaped by its parent, does not count).
bool hasLiveMembers(pid_t group);

}  // namespace ProcessGroup
