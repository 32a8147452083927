#include "brief/process_group.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace ProcessGroup {

void signal(pid_t group, int sig) {
    if (group > 1) ::kill(-group, sig);
}

namespace {
// The state letter and process group of /proc/<pid>/stat; false when unreadable.
bool readStat(const char *pid, char &state, long &pgrp) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    // "pid (comm) state ppid pgrp ...": the name may hold spaces and brackets.
    const char *close = std::strrchr(buf, ')');
    if (!close) return false;
    long ppid = 0;
    return std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3;
}
}  // namespace

bool hasLiveMembers(pid_t group) {
    if (group <= 1) return false;
    if (::kill(-group, 0) != 0 && errno == ESRCH) return false;  // no process at all, not even a zombie
    DIR *proc = ::opendir("/proc");
    if (!proc) return true;  // cannot tell: the group may still run
    bool live = false;
    while (const dirent *e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        char state = 0;
        long pgrp = 0;
        if (readStat(e->d_name, state, pgrp) && pgrp == group && state != 'Z' && state != 'X') {
            live = true;
            break;
        }
    }
    ::closedir(proc);
    return live;
}

}  // namespace ProcessGroup
