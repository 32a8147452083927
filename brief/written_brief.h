#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// What a brief run has at its brief's path (WRENFIELD_OUT) at one moment,
// looked at without following a link and without blocking. The keeper looks
// when the script ends and tells the program the look's line; the program
// looks again when it judges the run: another line means that what the
// script left there changed after it ended. Plain POSIX calls only (the
// keeper runs without a Qt application object).
namespace WrittenBrief {

struct Look {
    enum class Kind { none, file, link, other, unreadable };
    Kind kind = Kind::none;
    // "none", "link", "other", or for a regular file "file DEV INO SIZE
    // MTIME CTIME HASH" (times in nanoseconds, HASH over the bytes read, "-"
    // when it could not be read).
    std::string line = "none";
    std::string bytes;  // a regular file's first `cap` + 1 bytes at most
    int error = 0;      // why a regular file could not be read (an errno)
    dev_t dev = 0;
    ino_t ino = 0;
};

// The look at `path`, reading at most `cap` + 1 bytes of a regular file.
Look look(const char *path, size_t cap);

// Of the processes `pids`, those that hold the file `dev`/`ino` open for
// writing (a process whose descriptors cannot be read counts as none).
std::vector<pid_t> writers(dev_t dev, ino_t ino, const std::vector<pid_t> &pids);

}  // namespace WrittenBrief
