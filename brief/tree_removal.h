#pragma once

// Removing a folder with all it holds, as a script may have left it: no link
// is followed (a link is removed as a link), a folder without permissions is
// given them first (it is the user's own: the very folder opened, never what
// its name may name by then), and however deep it goes, the removal holds a
// bounded number of descriptors (what lies deeper is moved up into the
// folder first). It stays on the mount of the folder: a file system mounted
// inside it, or a folder mounted there again (a bind mount), is left as it
// is with its mount point, and so is a folder that is itself a mount point.
// Plain POSIX and Linux calls.
#include <functional>

namespace TreeRemoval {

struct Options {
    // Once it says no, the removal stops where it is.
    std::function<bool()> goOn;
    // Runs between an open of the folder `name` in `parent` refused for want
    // of permissions and the change of its mode (tests race it).
    std::function<void(int parent, const char *name)> beforeModeChange;
};

// Removes the folder at `path` and everything in it; true when it is gone
// (or was never there). Not for a path anything else writes into meanwhile.
bool remove(const char *path, const Options &options = {});

}  // namespace TreeRemoval
