// The UI thread's longest stall around a click on "Edit Activities File…": the
// desktop opener asked for a file whose default application is D-Bus activated
// (DBusActivatable=true), on a desktop of the bench's own. Without a session bus
// the launch starts the application's Exec line. With a session bus that is
// stopped at the click (SIGSTOP, as a bus that is stuck or overloaded) and goes
// on two seconds later, the launch waits for it, and the bus then starts the
// application. Counters: the event loop's longest gap from the click until the
// answer (bench/loop_gaps.h), how long the answer took, and whether it opened.

#include "../loop_gaps.h"
#include "bench/desktop/offscreen_app.h"
#include "platform/opener/desktop_opener.h"
#include "support/private_bus_config.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <csignal>
#include <optional>
#include <thread>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

void write(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

// The bench's desktop, set before GIO first reads it: the machine's MIME
// database, one D-Bus activated editor as the default for JSON, and the file.
struct Desktop {
    QTemporaryDir dir;
    QString file;

    Desktop() {
        QDir().mkpath(dir.filePath("system"));
        QFile::link("/usr/share/mime", dir.filePath("system/mime"));
        const QString editor = dir.filePath("bin/editor");
        write(editor, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(dir.filePath("home/applications/org.example.Editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + editor.toUtf8() +
                  " %f\nMimeType=application/json;\nDBusActivatable=true\n");
        write(dir.filePath("config/mimeapps.list"),
              "[Default Applications]\napplication/json=org.example.Editor.desktop\n");
        file = dir.filePath("activities.json");
        write(file, "{}\n");
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", dir.filePath("config-system").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath("system").toUtf8());
        qputenv("GIO_USE_VFS", "local");
    }
    static Desktop &get() {
        static Desktop d;
        return d;
    }
};

struct Click {
    double longestStallMs = 0;
    double answerMs = -1;  // never answered within the wait
    bool opened = false;
};

// Asks for the file from a turn of the event loop, as a click does, and runs the
// loop until the answer comes (at most 30 s).
Click click(DesktopOpener &opener, const QString &file) {
    Click c;
    QEventLoop loop;
    QElapsedTimer since;
    std::unique_ptr<LoopGaps> gaps;
    QTimer::singleShot(0, [&] {
        gaps = std::make_unique<LoopGaps>();
        since.start();
        opener.open(QUrl::fromLocalFile(file), [&](Opener::Opened opened) {
            c.answerMs = double(since.elapsed());
            c.opened = opened == Opener::Opened::yes;
            loop.quit();
        });
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    c.longestStallMs = gaps->longestMs();
    return c;
}

void report(benchmark::State &state, const Click &c) {
    state.counters["longestStallMs"] = c.longestStallMs;
    state.counters["answerMs"] = c.answerMs;
    state.counters["opened"] = c.opened ? 1 : 0;
    state.counters["loadavg1"] = loadOneMinute();
}

void BM_StallOpeningWithoutABus(benchmark::State &state) {
    offscreenApp();
    Desktop &d = Desktop::get();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + d.dir.filePath("no-bus").toUtf8());
    DesktopOpener opener;
    for (auto _ : state) report(state, click(opener, d.file));
}
BENCHMARK(BM_StallOpeningWithoutABus)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_StallOpeningOnABusStoppedForTwoSeconds(benchmark::State &state) {
    offscreenApp();
    Desktop &d = Desktop::get();
    PrivateBusConfig config;
    const QStringList args = config.daemonArgs();
    write(config.servicesDir() + "/org.example.Editor.service",
          "[D-BUS Service]\nName=org.example.Editor\nExec=" WF_FAKE_DBUS_APP " org.example.Editor " +
              d.dir.filePath("got-uris").toUtf8() + "\n");
    QProcess daemon;
    daemon.start("dbus-daemon", args);
    daemon.waitForReadyRead(5000);
    const QByteArray address = daemon.readLine().trimmed();
    if (address.isEmpty()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    const pid_t bus = pid_t(daemon.processId());
    DesktopOpener opener;
    for (auto _ : state) {
        ::kill(bus, SIGSTOP);
        std::thread resume([bus] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ::kill(bus, SIGCONT);
        });
        const Click c = click(opener, d.file);
        resume.join();
        report(state, c);
    }
    // GLib ends a program whose session bus goes away (exit-on-close): not this one.
    if (GDBusConnection *session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(session, FALSE);
        g_object_unref(session);
    }
    daemon.kill();
    daemon.waitForFinished(3000);
}
BENCHMARK(BM_StallOpeningOnABusStoppedForTwoSeconds)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
