#pragma once

// Removing a folder with all it holds, as a script may have left it: no link
// is followed (a link is removed as a link), a folder without permissions is
// given them first (it is the user's own), and however deep it goes, the
// removal holds a bounded number of descriptors (what lies deeper is moved up
// into the folder first). Plain POSIX and Linux calls.
#include <functional>

namespace TreeRemoval {

// Removes the folder at `path` and everything in it; true when it is gone
// (or was never there). Not for a path anything else writes into meanwhile.
// Once `goOn` (when given) says no, it stops where it is.
bool remove(const char *path, const std::function<bool()> &goOn = nullptr);

}  // namespace TreeRemoval
