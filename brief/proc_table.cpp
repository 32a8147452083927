#include "brief/proc_table.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace ProcTable {

namespace {

// Up to `size - 1` bytes of the file, NUL-terminated; the count read or -1.
ssize_t readFile(const char *path, char *buf, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    size_t got = 0;
    while (got < size - 1) {
        const ssize_t n = ::read(fd, buf + got, size - 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    buf[got] = '\0';
    return ssize_t(got);
}

constexpr unsigned long kExiting = 0x4;  // PF_EXITING

// A thread of the process that has not ended, into `e` (its state, whether
// it is on its way out); false when there is none: a process whose first
// thread ended runs on while another does, and its own line reads 'Z' all
// the same.
bool takeLiveThread(pid_t pid, Entry &e) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    DIR *tasks = ::opendir(path);
    if (!tasks) return false;
    bool found = false;
    while (const dirent *d = ::readdir(tasks)) {
        if (d->d_name[0] < '1' || d->d_name[0] > '9' || std::strtol(d->d_name, nullptr, 10) == pid) continue;
        char file[96], buf[1024];
        std::snprintf(file, sizeof file, "/proc/%d/task/%.20s/stat", int(pid), d->d_name);
        if (readFile(file, buf, sizeof buf) <= 0) continue;
        if (const std::optional<Entry> thread = parse(pid, buf); thread && !thread->ended()) {
            e.state = thread->state;
            e.exiting = thread->exiting;
            found = true;
            break;
        }
    }
    ::closedir(tasks);
    return found;
}

}  // namespace

std::optional<Entry> parse(pid_t pid, const char *stat) {
    // "pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice threads itreal starttime":
    // the name may hold blanks and brackets, so the fields start after the last ')'.
    const char *close = std::strrchr(stat, ')');
    if (!close) return std::nullopt;
    // Fields 3 (state), 4 (ppid), 5 (pgrp), 6 (session), 9 (flags) and 22 (start time), counted from 1 at the pid.
    Entry e;
    e.pid = pid;
    const char *at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        while (*at == ' ') ++at;
        if (*at == '\0') return std::nullopt;
        if (field == 3)
            e.state = *at;
        else if (field == 4)
            e.ppid = pid_t(std::strtol(at, nullptr, 10));
        else if (field == 5)
            e.pgrp = pid_t(std::strtol(at, nullptr, 10));
        else if (field == 6)
            e.session = pid_t(std::strtol(at, nullptr, 10));
        else if (field == 9)
            e.exiting = std::strtoul(at, nullptr, 10) & kExiting;
        else if (field == 22)
            e.start = std::strtoull(at, nullptr, 10);
        while (*at != ' ' && *at != '\0') ++at;
    }
    return e;
}

std::optional<Entry> read(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    char buf[1024];
    if (readFile(path, buf, sizeof buf) <= 0) return std::nullopt;
    std::optional<Entry> e = parse(pid, buf);
    if (e && e->state == 'Z') takeLiveThread(pid, *e);
    return e;
}

std::vector<Entry> all() {
    std::vector<Entry> entries;
    DIR *proc = ::opendir("/proc");
    if (!proc) return entries;
    while (const dirent *d = ::readdir(proc)) {
        if (d->d_name[0] < '1' || d->d_name[0] > '9') continue;
        char *end = nullptr;
        const long pid = std::strtol(d->d_name, &end, 10);
        if (*end != '\0') continue;
        if (auto e = read(pid_t(pid))) entries.push_back(*e);
    }
    ::closedir(proc);
    return entries;
}

bool childrenListed() {
    char path[96];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/children", int(::getpid()));
    return ::access(path, R_OK) == 0;
}

void children(pid_t pid, std::vector<pid_t> &out) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    DIR *tasks = ::opendir(path);
    if (!tasks) return;
    while (const dirent *d = ::readdir(tasks)) {
        if (d->d_name[0] < '1' || d->d_name[0] > '9') continue;
        char file[96];
        std::snprintf(file, sizeof file, "/proc/%d/task/%s/children", int(pid), d->d_name);
        const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // "pid pid ... ", a blank after each; a long list comes in pieces.
        long number = -1;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] >= '0' && buf[i] <= '9') {
                    number = (number < 0 ? 0 : number * 10) + (buf[i] - '0');
                } else if (number >= 0) {
                    out.push_back(pid_t(number));
                    number = -1;
                }
            }
        }
        if (number >= 0) out.push_back(pid_t(number));
        ::close(fd);
    }
    ::closedir(tasks);
}

Holds environmentHolds(pid_t pid, const std::string &variable) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Holds::unknown;
    // "NAME=VALUE\0NAME=VALUE\0...", read in pieces: `at` counts the bytes of
    // the current entry that match so far, -1 once it cannot match.
    bool found = false, failed = false;
    long at = 0;
    char buf[4096];
    while (!found) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && !found; ++i) {
            if (buf[i] == '\0') {
                found = at == long(variable.size());
                at = 0;
            } else if (at >= 0 && size_t(at) < variable.size() && buf[i] == variable[size_t(at)]) {
                ++at;
            } else {
                at = -1;
            }
        }
    }
    ::close(fd);
    return found ? Holds::yes : failed ? Holds::unknown : Holds::no;
}

std::string name(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/comm", int(pid));
    char buf[64];
    const ssize_t n = readFile(path, buf, sizeof buf);
    std::string name(buf, n > 0 ? size_t(n) : 0);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    for (char &c : name)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
    return name.empty() ? "?" : name;
}

std::string bootId() {
    char buf[128];
    if (readFile("/proc/sys/kernel/random/boot_id", buf, sizeof buf) <= 0) return {};
    std::string id(buf);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

}  // namespace ProcTable
