#pragma once

#include <QString>
#include <QTimer>

#include <functional>
#include <set>

struct _GAsyncResult;
struct _GObject;

// The desktop's applications for local files, through GIO: the application
// the freedesktop associations choose for the file's type (the mimeapps.list
// files, the current desktop's own list first, then the applications that take
// the type by their folder's index, mimeinfo.cache, which installing an
// application writes), else the one for a type it is a kind of (a JSON file
// opens in the plain-text editor when no application takes JSON). Hidden
// entries, and entries whose TryExec program is missing, do not count. GIO
// reads the folders once per process and follows their changes, so a lookup
// after the first reads no entry again.
//
// A launch never waits on the desktop. Before it starts an application GIO
// connects to the session bus (to ask a D-Bus activated application to open
// the file, or to announce the start), and a bus that is stuck or overloaded
// may not answer for as long as it likes: GIO's asynchronous launch goes on
// in GLib's main context, which the event loop turns (Qt's GLib event
// dispatcher, Qt's own on Linux; where Qt runs without it, QT_NO_GLIB, it is
// turned here while a launch is pending), and a launch that has not answered
// within its time limit is given up, and counts as nothing opened.
class DesktopApps {
public:
    // Whether an application took the file.
    using Outcome = std::function<void(bool opened)>;
    // How long a launch may take to answer.
    static constexpr int kAnswerWithinMs = 10'000;

    explicit DesktopApps(int answerWithinMs = kAnswerWithinMs);
    // Gives up the launches still pending; they are never told.
    ~DesktopApps();
    DesktopApps(const DesktopApps &) = delete;
    DesktopApps &operator=(const DesktopApps &) = delete;

    // Starts the application for the file at `path` with it and returns at
    // once; `done`, when given, hears later, on this thread, whether it was
    // started (false: no application takes the file, it could not be started,
    // or the launch did not answer in time).
    void open(const QString &path, Outcome done);

private:
    struct Launch;
    // GIO's answer to a launch (a GAsyncReadyCallback).
    static void launched(_GObject *source, _GAsyncResult *result, void *launch);
    static void tell(Launch &launch, bool opened);  // once

    int answerWithinMs_;
    std::set<Launch *> pending_;  // asked, and GIO has not answered yet
    QTimer pump_;                 // turns GLib's context where Qt's event loop does not
};
