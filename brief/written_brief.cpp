/*
 * Takes a fingerprint of what sits at a path and finds the processes that hold a file open for
 * writing. look() classifies the path with lstat, opens a regular file without following links,
 * checks the open descriptor again and hashes what it read into a line that two looks can compare
 * as text. writers() matches a device and inode, such as a Look carries, against the descriptors
 * listed in /proc. Neither keeps state between calls.
 */
#include "brief/written_brief.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WrittenBrief {

namespace {

long long nanoseconds(const timespec &t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

// FNV-1a, 64 bits: enough to tell bytes that changed from bytes that did not.
std::string hashOf(const std::string &bytes) {
    // Unsigned arithmetic wraps modulo 2^64, as FNV-1a needs. Empty input leaves this starting
    // value, so it hashes to cbf29ce484222325.
    unsigned long long h = 14695981039346656037ULL;
    for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", h);
    return text;
}

std::string fileLine(const struct stat &st, const std::string &hash) {
    return "file " + std::to_string((unsigned long long)st.st_dev) + ' ' +
           std::to_string((unsigned long long)st.st_ino) + ' ' + std::to_string((long long)st.st_size) + ' ' +
           std::to_string(nanoseconds(st.st_mtim)) + ' ' + std::to_string(nanoseconds(st.st_ctim)) + ' ' + hash;
}

// Reads up to `most` bytes from the start of `fd`; false with errno on failure.
bool readUpTo(int fd, size_t most, std::string &out) {
    char buf[65536];
    while (out.size() < most) {
        // The offset is the count read so far, so `out` must start empty, and a short read carries
        // on where it stopped.
        const ssize_t n = ::pread(fd, buf, std::min(sizeof buf, most - out.size()), off_t(out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        out.append(buf, size_t(n));
    }
    return true;
}

// Whether the descriptor `fd` of `pid` was opened for writing (its flags in fdinfo).
bool openForWriting(pid_t pid, const char *fd) {
    char path[320];
    std::snprintf(path, sizeof path, "/proc/%d/fdinfo/%s", int(pid), fd);
    const int info = ::open(path, O_RDONLY | O_CLOEXEC);
    if (info < 0) return false;
    // The last byte stays zero, so strstr finds an end.
    char buf[512] = {};
    const ssize_t n = ::read(info, buf, sizeof buf - 1);
    ::close(info);
    if (n <= 0) return false;
    const char *flags = std::strstr(buf, "flags:");
    if (!flags) return false;
    // The flags are octal: 0100001 masks to 1, O_WRONLY, and counts as writing, as O_RDWR does.
    const long mode = std::strtol(flags + 6, nullptr, 8);
    return (mode & O_ACCMODE) != O_RDONLY;
}

}  // namespace

Look look(const char *path, size_t cap) {
    Look l;
    struct stat st;
    if (!path || ::lstat(path, &st) != 0) return l;
    if (S_ISLNK(st.st_mode)) {
        l.kind = Look::Kind::link;
        l.line = "link";
        return l;
    }
    if (!S_ISREG(st.st_mode)) {
        l.kind = Look::Kind::other;
        l.line = "other";
        return l;
    }
    // Something else may replace the file after lstat: O_NOFOLLOW turns a new link into ELOOP, and
    // O_NONBLOCK keeps a new FIFO from hanging the open.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        l.kind = errno == ELOOP ? Look::Kind::link : Look::Kind::unreadable;
        l.error = errno;
        l.line = errno == ELOOP ? "link" : fileLine(st, "-");
        l.dev = st.st_dev;
        l.ino = st.st_ino;
        return l;
    }
    // From here `st` describes the opened file itself, whatever the path now names.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        l.kind = Look::Kind::other;
        l.line = "other";
        return l;
    }
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    // With a cap of 10, 11 bytes mean that the file is longer than the cap. The hash covers just
    // the bytes read.
    if (readUpTo(fd, cap + 1, l.bytes)) {
        l.kind = Look::Kind::file;
        l.line = fileLine(st, hashOf(l.bytes));
    } else {
        l.kind = Look::Kind::unreadable;
        l.error = errno;
        l.bytes.clear();
        l.line = fileLine(st, "-");
    }
    ::close(fd);
    return l;
}

std::vector<pid_t> writers(dev_t dev, ino_t ino, const std::vector<pid_t> &pids) {
    std::vector<pid_t> found;
    for (const pid_t pid : pids) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/fd", int(pid));
        DIR *fds = ::opendir(path);
        if (!fds) continue;
        bool writing = false;
        while (const dirent *d = ::readdir(fds)) {
            if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
            struct stat st;
            if (::fstatat(::dirfd(fds), d->d_name, &st, 0) != 0) continue;  // through the descriptor's link
            // Identity is tested first, so fdinfo is opened just for matching descriptors; one
            // writing descriptor settles the process.
            if (st.st_dev == dev && st.st_ino == ino && openForWriting(pid, d->d_name)) {
                writing = true;
                break;
            }
        }
        ::closedir(fds);
        if (writing) found.push_back(pid);
    }
    return found;
}

}  // namespace WrittenBrief
