#include "brief/tree_removal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TreeRemoval {

namespace {

// How many folders deep one pass goes before it moves a folder up.
constexpr size_t kDepth = 16;

// Opens the folder `name` in `parent`, giving it permissions when it has none for us.
int openFolder(int parent, const char *name) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name, flags);
    if (fd < 0 && errno == EACCES && ::fchmodat(parent, name, 0700, 0) == 0) fd = ::openat(parent, name, flags);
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
bool pass(int top, unsigned &moved, const std::function<bool()> &goOn) {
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
        const int sub = openFolder(fd, e->d_name);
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

bool remove(const char *path, const std::function<bool()> &goOn) {
    struct stat st;
    if (::lstat(path, &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path) == 0;
    const int top = openFolder(AT_FDCWD, path);
    if (top < 0) return false;
    unsigned moved = 0;
    // Each pass goes kDepth deeper than the last left: a pass that changed
    // nothing has met what cannot be removed.
    while (::rmdir(path) != 0 && (errno == ENOTEMPTY || errno == EEXIST))
        if (!pass(top, moved, goOn)) break;
    ::close(top);
    return ::lstat(path, &st) != 0 && errno == ENOENT;
}

}  // namespace TreeRemoval
