#include "brief/tree_removal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace TreeRemoval {

namespace {

// How many folders deep one pass goes before it moves a folder up.
constexpr size_t kDepth = 16;

// Where a folder is: the device of its file system and its mount (0 where
// the kernel does not say: then the device alone tells).
struct Place {
    dev_t device = 0;
    uint64_t mount = 0;
    bool operator==(const Place &) const = default;
};

// The place of the folder `name` in the folder `at` (with AT_EMPTY_PATH,
// `at` itself); none when it cannot be told.
std::optional<Place> placeOf(int at, const char *name, int flags) {
    struct statx sx;
    if (::statx(at, name, flags | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0) return std::nullopt;
    return Place{makedev(sx.stx_dev_major, sx.stx_dev_minor), (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0};
}

// Opens the folder `name` in `parent` for reading when it is a folder in
// `home` (the place of the removed folder; none: the place of the folder that
// holds it), giving it permissions when it has none for us. What is opened and
// changed is the folder held by its first open, whatever `name` names by then.
int openFolder(int parent, const char *name, const std::optional<Place> &home, const Options &options) {
    const int held = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0) return -1;
    int fd = -1;
    const std::optional<Place> here = placeOf(held, "", AT_EMPTY_PATH);
    if (here && here == (home ? home : placeOf(held, "..", 0))) {
        fd = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            if (options.beforeModeChange) options.beforeModeChange(parent, name);
            char self[32];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", held);
            if (::chmod(self, 0700) == 0) fd = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    ::close(held);
    if (fd >= 0) ::fchmod(fd, 0700);  // entries in it can be removed
    return fd;
}

// Moves the folder `name` in `parent` up into `top` under a name of its own.
bool moveUp(int parent, const char *name, int top, unsigned &moved) {
    for (int tries = 0; tries < 1000; ++tries) {
        char to[32];
        std::snprintf(to, sizeof to, ".up-%u", moved++);
        if (::renameat2(parent, name, top, to, RENAME_NOREPLACE) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

struct Level {
    DIR *dir;
    std::string name;  // its name in the level above
};

// One pass over the folder `top`: removes what it can, kDepth folders deep,
// and moves what lies deeper up into `top`. True when anything changed.
bool pass(int top, const Place &home, unsigned &moved, const Options &options) {
    const auto &goOn = options.goOn;
    const int first = ::dup(top);
    DIR *d = first < 0 ? nullptr : ::fdopendir(first);
    if (!d) {
        if (first >= 0) ::close(first);
        return false;
    }
    ::rewinddir(d);
    bool changed = false;
    std::vector<Level> stack{{d, {}}};
    while (!stack.empty()) {
        if (goOn && !goOn()) {
            for (const Level &l : stack) ::closedir(l.dir);
            return false;
        }
        DIR *dir = stack.back().dir;
        const dirent *e = ::readdir(dir);
        if (!e) {
            const std::string name = stack.back().name;
            ::closedir(dir);
            stack.pop_back();
            if (!stack.empty() && ::unlinkat(::dirfd(stack.back().dir), name.c_str(), AT_REMOVEDIR) == 0)
                changed = true;
            continue;
        }
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        const int fd = ::dirfd(dir);
        if (::unlinkat(fd, e->d_name, 0) == 0) {
            changed = true;
            continue;
        }
        if (errno != EISDIR) continue;
        if (stack.size() >= kDepth) {
            changed = moveUp(fd, e->d_name, top, moved) || changed;
            continue;
        }
        const int sub = openFolder(fd, e->d_name, home, options);
        DIR *subDir = sub < 0 ? nullptr : ::fdopendir(sub);
        if (!subDir) {
            if (sub >= 0) ::close(sub);
            continue;
        }
        stack.push_back({subDir, e->d_name});
    }
    return changed;
}

}  // namespace

bool remove(const char *path, const Options &options) {
    struct stat st;
    if (::lstat(path, &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path) == 0;
    // The folder is on the mount of the folder that holds it, or it is left.
    const int top = openFolder(AT_FDCWD, path, std::nullopt, options);
    if (top < 0) return false;
    const std::optional<Place> home = placeOf(top, "", AT_EMPTY_PATH);
    unsigned moved = 0;
    // Each pass goes kDepth deeper than the last left: a pass that changed
    // nothing has met what cannot be removed.
    while (::rmdir(path) != 0 && (errno == ENOTEMPTY || errno == EEXIST))
        if (!home || !pass(top, *home, moved, options)) break;
    ::close(top);
    return ::lstat(path, &st) != 0 && errno == ENOENT;
}

}  // namespace TreeRemoval
