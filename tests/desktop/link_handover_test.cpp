// "wrenfield:" links reaching the real program: a second start hands its link
// to the running one over the single-instance socket and leaves; a plain one
// brings it forward; a socket left by a killed program is taken over; and the
// desktop's xdg-open finds the program through a launcher entry.

#include "desktop/test_servers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

namespace {

// A sync link that loads one mission titled `title` ("byoai-" and its slug on the wheel).
QString syncLink(const QString &title) {
    // The title alone decides the id that the tests look for later: "Hand over" goes out as
    // [{"title":"Hand over"}] and must turn up in the deck as "byoai-hand-over". The URL-safe
    // alphabet without "=" padding lets the text stand in the query with no percent escapes.
    const QByteArray json = QJsonDocument(QJsonArray{QJsonObject{{"title", title}}}).toJson(QJsonDocument::Compact);
    return "wrenfield://sync?p=" +
           QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A sandboxed program with its own home, runtime folder, X server and bus.
struct Desk {
    // Members are destroyed in reverse order, so `first` goes before the bus and the X server it
    // was started on, and the home folder goes last.
    QTemporaryDir home;
    PrivateX x;
    PrivateBus bus;
    OwnProcess first;

    // Has to succeed before env() is used, since env() takes the display and the bus address from
    // these servers.
    bool startServers() { return home.isValid() && x.start() && bus.start(); }
    QString sandbox() const { return home.filePath("sandbox"); }
    QString runtime() const { return home.filePath("runtime"); }

    // Starts from the test's own environment, so PATH and the like still work, then points each
    // folder and server at the private ones. It also makes the runtime folder, so a program
    // started with it finds the folder there.
    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home.path());
        e.insert("XDG_CONFIG_HOME", home.filePath("config"));
        e.insert("XDG_DATA_HOME", home.filePath("data"));
        e.insert("XDG_CACHE_HOME", home.filePath("cache"));
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        e.insert("XDG_RUNTIME_DIR", runtime());
        e.insert("DISPLAY", x.display());
        e.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // With the xcb platform forced and the Wayland display gone, the program opens on the
        // private X server even when the tests run inside a Wayland session.
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.remove("WAYLAND_DISPLAY");
        return e;
    }
    QStringList args(const QStringList &more = {}) const { return QStringList{"--sandbox", sandbox()} + more; }

    // The running program's socket is there.
    bool listening() const {
        // Qt counts sockets as system files, so QDir::Files alone would miss them. Only the file's
        // presence is checked: a socket whose program has died counts too.
        return !QDir(runtime()).entryList({"wrenfield-*.sock"}, QDir::System | QDir::Files).isEmpty();
    }
    void startFirst(const QStringList &more = {}) {
        first.process().setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(WF_PROGRAM, args(more), env());
    }
    // The mission deck in the sync cache holds `id`.
    bool deckHas(const QString &id) const {
        // A file not written yet reads as false, so this can be polled with waitFor. The match is
        // a plain search of the bytes, with no JSON parsing.
        QFile f(QDir(sandbox()).filePath("sync-cache.json"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(id.toUtf8());
    }
    // Runs `program` to its end; its exit status (-1: it hung or crashed) and stderr.
    int run(const QString &program, const QStringList &arguments, QByteArray *err = nullptr,
            const QProcessEnvironment *environment = nullptr) const {
        QProcess p;
        p.setProcessEnvironment(environment ? *environment : env());
        p.start(program, arguments);
        // Also false when the program could not be started, so that gives -1 as well. On this path
        // `err` keeps what it held before. The second wait lets the killed process end before its
        // QProcess is destroyed.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (err) *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST(LinkHandOver, ASecondStartPassesItsLinkAndLeavesAPlainOneBringsTheFirstForward) {
    Desk d;
    ASSERT_TRUE(d.startServers());
    d.startFirst();
    ASSERT_TRUE(waitFor([&] { return d.listening(); }, 20000));

    QByteArray err;
    EXPECT_EQ(d.run(WF_PROGRAM, d.args({syncLink("Hand over")}), &err), 0) << err.toStdString();
    // Polled, because the sender's exit does not show that the running program has already written
    // its cache.
    EXPECT_TRUE(waitFor([&] { return d.deckHas("byoai-hand-over"); }, 20000));
    EXPECT_EQ(d.first.process().state(), QProcess::Running);

    EXPECT_EQ(d.run(WF_PROGRAM, d.args(), &err), 0);
    EXPECT_TRUE(err.contains("already running")) << err.toStdString();
    EXPECT_EQ(d.first.process().state(), QProcess::Running);
}

TEST(LinkHandOver, ASocketLeftByAKilledProgramIsTakenOverAndTheLinkOpensAfterLaunch) {
    Desk d;
    ASSERT_TRUE(d.startServers());
    d.startFirst();
    ASSERT_TRUE(waitFor([&] { return d.listening(); }, 20000));
    ::kill(pid_t(d.first.process().processId()), SIGKILL);
    ASSERT_TRUE(d.first.process().waitForFinished(5000));
    // SIGKILL cannot be caught, so the program had no chance to remove its socket file.
    ASSERT_TRUE(d.listening()) << "the dead program's socket is left behind";

    OwnProcess second;
    second.process().setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(WF_PROGRAM, d.args({syncLink("Taken over")}), d.env());
    EXPECT_TRUE(waitFor([&] { return d.deckHas("byoai-taken-over"); }, 20000));
    EXPECT_EQ(second.process().state(), QProcess::Running) << "it became the running program";
}

TEST(LinkHandOver, XdgOpenReachesTheRunningProgramThroughALauncherEntry) {
    Desk d;
    ASSERT_TRUE(d.startServers());
    QProcessEnvironment e = d.env();
    // xdg-open picks a desktop's own opener or a browser by these variables; without them the
    // host's session does not steer the choice.
    for (const char *v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                          "BROWSER", "XDG_DATA_DIRS"})
        e.remove(v);
    // Matches XDG_DATA_HOME from env(), which is where launcher entries of the user are looked up.
    const QString apps = d.home.filePath("data/applications");
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile entry(QDir(apps).filePath("wrenfield-test.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // arg() fills only numbered markers, so %u stays in the entry for the opener to replace with
    // the link. The same --sandbox folder as the first start's leads the launched program to the
    // running one.
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Wrenfield test\nExec=%1 --sandbox %2 %u\n"
                               "MimeType=x-scheme-handler/wrenfield;\n")
                    .arg(WF_PROGRAM, d.sandbox())
                    .toUtf8());
    // Closing flushes the entry to disk before xdg-mime and xdg-open read it.
    entry.close();
    ASSERT_EQ(d.run("xdg-mime", {"default", "wrenfield-test.desktop", "x-scheme-handler/wrenfield"}, nullptr, &e), 0);

    d.startFirst();
    ASSERT_TRUE(waitFor([&] { return d.listening(); }, 20000));
    QByteArray err;
    EXPECT_EQ(d.run("xdg-open", {syncLink("Through xdg open")}, &err, &e), 0) << err.toStdString();
    EXPECT_TRUE(waitFor([&] { return d.deckHas("byoai-through-xdg-open"); }, 20000));
}

}  // namespace
