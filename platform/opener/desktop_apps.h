#pragma once

#include <QString>

// The desktop's applications for local files, through GIO: the application
// the freedesktop associations choose for the file's type (the mimeapps.list
// files, the current desktop's own list first, then the applications that take
// the type by their folder's index, mimeinfo.cache, which installing an
// application writes), else the one for a type it is a kind of (a JSON file
// opens in the plain-text editor when no application takes JSON). Hidden
// entries, and entries whose TryExec program is missing, do not count. GIO
// reads the folders once per process and follows their changes, so a lookup
// after the first reads no entry again.
namespace DesktopApps {
// Starts the application for the file at `path` with it; false when no
// application takes the file or it cannot be started.
bool open(const QString &path);
}  // namespace DesktopApps
