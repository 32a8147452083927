#pragma once

#include "platform/opener/opener.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <set>

struct _GAppInfo;
struct _GDesktopAppInfo;
struct _GAppLaunchContext;
struct _GAsyncResult;
struct _GObject;
struct _GVariant;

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
// A launch never waits on the desktop. The application for the file is looked
// up in GLib's main context, which the event loop turns (Qt's GLib event
// dispatcher, Qt's own on Linux; where Qt runs without it, QT_NO_GLIB, it is
// turned here while GIO has work pending).
//
// A plain application (neither D-Bus activated nor run in a terminal) is
// started here, its program a child of this process given the file by the
// entry's Exec line: no bus is asked, and what became of the open is known
// from the program. One that ends with a failure within the time limit opened
// nothing (an Exec line that fails at once); one that ends well (it handed the
// file to an instance already running) or still runs at the limit opened it.
//
// One run in a terminal is started by GIO in the terminal it chooses, its
// program wrapped so that it reports how it ended (ExitReport): the terminal's
// own end says nothing of it. It opened nothing when it reports a failure
// within the time limit; it opened the file when it reports that it ended
// well, or has not reported at the limit.
//
// A D-Bus activated application, or one run in a terminal, is started by GIO,
// which first connects to the session bus (to ask the application to open the
// file, or to announce the start); a bus that is stuck or overloaded may not
// answer for as long as it likes. A launch that has not answered within its
// time limit is told to give up; GIO then goes on without the bus, and may
// still start the application's program. The program it starts is known by
// the launch context's announcement, so such a launch still counts as opened;
// one whose answer says only that it gave up counts as not known.
class DesktopApps {
public:
    using Opened = Opener::Opened;
    using Outcome = Opener::Outcome;
    // How long a launch may take to answer.
    static constexpr int kAnswerWithinMs = 10'000;
    // How long a launch told to give up may take to say so; past that its
    // outcome is not known.
    static constexpr int kGiveUpWithinMs = 2'000;

    explicit DesktopApps(int answerWithinMs = kAnswerWithinMs);
    // Gives up the launches still pending; they are never told.
    ~DesktopApps();
    DesktopApps(const DesktopApps &) = delete;
    DesktopApps &operator=(const DesktopApps &) = delete;

    // Starts the application for the file at `path` with it and returns at
    // once; `done`, when given, hears later, on this thread, whether it was
    // started: yes (its program runs, or ended well; GIO said so, or started
    // its program, in time or after the limit), no (no application takes the
    // file, it could not be started, or its program ended with a failure
    // within the limit), or unknown (the launch did not answer in time and
    // gave up without starting a program it knows of: a D-Bus activated
    // application may still come up).
    void open(const QString &path, Outcome done);

private:
    struct Launch;
    // The application for the file was looked up (a GAsyncReadyCallback).
    static void found(_GObject *source, _GAsyncResult *result, void *launch);
    // Starts the program of a plain application, or one run in a terminal;
    // false where GIO starts it as it is.
    static bool startHere(Launch &launch, _GAppInfo *app);
    // Has GIO start the program of `entry` in a terminal, wrapped so that it
    // reports how it ended; false where it can't be.
    static bool startInTerminal(Launch &launch, _GDesktopAppInfo *entry, const std::optional<QList<QByteArray>> &argv);
    // GIO's answer to a launch (a GAsyncReadyCallback).
    static void launched(_GObject *source, _GAsyncResult *result, void *launch);
    // The launch context's announcement that GIO started the program.
    static void started(_GAppLaunchContext *context, _GAppInfo *info, _GVariant *platformData, void *launch);
    // The time limit passed: GIO gives up, and has a little while to say so.
    static void giveUp(Launch &launch);
    static void tell(Launch &launch, Opened opened);  // once
    // The launch is over: gone from the pending ones, and deleted.
    void finish(Launch *launch);
    void pumpWhileGioWorks();

    int answerWithinMs_;
    std::set<Launch *> pending_;  // asked, and GIO has not answered yet, or the program started here runs
    QTimer pump_;                 // turns GLib's context where Qt's event loop does not
};
