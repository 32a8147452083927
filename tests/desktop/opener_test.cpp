// Opening our own files ("allowlist.json", "activities.json") on a desktop of the
// test's own: XDG folders in a temporary folder with fake applications, never the
// machine's (only its MIME database is shared), each read by a probe process of its
// own. A file opens in the application set for its type, or in the plain-text editor
// when it is text no application takes; a D-Bus activated one is asked over the
// session bus, and a bus that never answers holds nothing; when nothing opens it,
// the window the user clicked in says so.
#include "app/desktop/saying_opener.h"
#include "platform/opener/desktop_opener.h"
#include "platform/opener/exec_line.h"
#include "platform/opener/exit_report.h"
#include "platform/opener/recording_opener.h"
#include "platform/opener/started_program.h"
#include "tests/desktop/test_servers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test's desktop: a config folder, the user's data folder "home" and the
// system's "system" (with the machine's MIME database), each empty of applications
// until a case writes one. A fake application writes the arguments it was started
// with to "ran-NAME" beside them.
struct FakeDesktop {
    QTemporaryDir dir;
    QString desktop;       // XDG_CURRENT_DESKTOP
    QString bus;           // DBUS_SESSION_BUS_ADDRESS; none: no session bus
    bool glibLoop = true;  // false: the probe's Qt runs without GLib's event loop (QT_NO_GLIB)
    QString terminals;     // a folder put first on PATH: the terminals the desktop finds

    FakeDesktop() {
        QDir().mkpath(dir.filePath(QStringLiteral("system")));
        QFile::link(QStringLiteral("/usr/share/mime"), dir.filePath(QStringLiteral("system/mime")));
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), dir.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("config-system")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home")));
        e.insert(QStringLiteral("XDG_DATA_DIRS"), dir.filePath(QStringLiteral("system")));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        e.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        // Without a bus of the case's own none: the launch tells none, and none is started for it.
        e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 bus.isEmpty() ? QStringLiteral("unix:path=") + dir.filePath("no-bus") : bus);
        if (!glibLoop) e.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
        if (!terminals.isEmpty())
            e.insert(QStringLiteral("PATH"), terminals + QLatin1Char(':') + e.value(QStringLiteral("PATH")));
        e.remove(QStringLiteral("DISPLAY"));
        e.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        return e;
    }
    // Writes `text` to `path` under the desktop's folder; the written file's path.
    QString write(const QString &path, const QByteArray &text) const {
        const QString full = dir.filePath(path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size()) << full.toStdString();
        return full;
    }
    // A fake application's program; started, it writes down its arguments, and then
    // runs `then` (shell).
    QString program(const QString &name, const QByteArray &then = {}) const {
        const QString ran = ranFile(name);
        const QString path = write(QStringLiteral("bin/") + name,
                                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + ran.toUtf8() + ".tmp\" && mv \"" +
                                       ran.toUtf8() + ".tmp\" \"" + ran.toUtf8() + "\"\n" + then + "\n");
        EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    }
    QString ranFile(const QString &name) const { return dir.filePath(QStringLiteral("ran-") + name); }
    // A terminal, found before any of the machine's, that hands the command it is
    // given to a terminal already running and returns at once (so its own end
    // says nothing of the command's), under the names the desktop looks for first.
    void terminal() {
        terminals = dir.filePath(QStringLiteral("terminals"));
        for (const char *name : {"xdg-terminal-exec", "gnome-terminal"}) {
            const QString path = write(QStringLiteral("terminals/") + QLatin1String(name),
                                       "#!/bin/sh\ncase \"$1\" in --|-x|-e) shift ;; esac\n"
                                       "\"$@\" </dev/null >/dev/null 2>&1 &\nexit 0\n");
            EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
    }
    // An application entry in a data folder ("home" or "system") that starts `name` with the file.
    void app(const QString &folder, const QString &id, const QString &name, const QByteArray &mimeTypes,
             const QByteArray &extra = {}, const QByteArray &then = {}) const {
        write(folder + QStringLiteral("/applications/") + id, "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() +
                                                                  "\nExec=\"" + program(name, then).toUtf8() +
                                                                  "\" %f\nMimeType=" + mimeTypes + "\n" + extra);
    }
    // A D-Bus activated application ("org.example.Editor.desktop"): the desktop asks
    // the session bus to start it; its Exec line starts `name` only where there is no bus.
    void dbusApp(const QString &id, const QString &name) const {
        app("home", id, name, "application/json;text/plain;", "DBusActivatable=true\n");
        write("config/mimeapps.list", "[Default Applications]\napplication/json=" + id.toUtf8() + "\n");
    }
    // What the probe printed for `path`, opened on this desktop (`more`: the probe's
    // time limit and "turns"). The types each folder's applications take are indexed
    // first, as installing an application does.
    QString open(const QString &path, const QStringList &more = {}) const {
        for (const char *folder : {"home/applications", "system/applications"}) {
            if (QDir(dir.filePath(QLatin1String(folder))).exists()) {
                EXPECT_EQ(QProcess::execute(QStringLiteral(WF_UPDATE_DESKTOP_DATABASE),
                                            {dir.filePath(QLatin1String(folder))}),
                          0);
            }
        }
        QProcess probe;
        probe.setProcessEnvironment(environment());
        probe.start(QStringLiteral(WF_OPENER_PROBE), QStringList{path} + more);
        if (!probe.waitForFinished(30000)) return QStringLiteral("the probe did not finish");
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    }
};

}  // namespace

// Which application opens a JSON file (or another of our files), by what the desktop has.
TEST(DesktopOpener, AFileOpensInTheApplicationForItsTypeOrInThePlainTextEditor) {
    struct Case {
        const char *name;
        QString file;  // the file opened, in the data folder
        std::function<void(FakeDesktop &)> setUp;
        QString ran;  // the application that opens it; none: nothing opens it
    } cases[] = {
        {"an application takes JSON", "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "jsonview.desktop", "jsonview", "application/json;");
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;");
         },
         "jsonview"},
        {"an application takes the type under its other name", "brief.md",
         [](FakeDesktop &d) {
             d.app("system", "mdview.desktop", "mdview", "text/x-markdown;");
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;");
         },
         "mdview"},
        {"only a text editor: it opens the JSON", "allowlist.json",
         [](FakeDesktop &d) { d.app("system", "mousepad.desktop", "mousepad", "text/plain;"); }, "mousepad"},
        {"the first installed default for plain text wins over the other editors", "activities.json",
         [](FakeDesktop &d) {
             d.app("system", "aaa-editor.desktop", "aaa-editor", "text/plain;");
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;");
             d.write("config/mimeapps.list",
                     "[Default Applications]\ntext/plain=gone.desktop;mousepad.desktop;aaa-editor.desktop;\n");
         },
         "mousepad"},
        {"the desktop's own list comes before the common one", "allowlist.json",
         [](FakeDesktop &d) {
             d.desktop = QStringLiteral("XFCE");
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;");
             d.app("system", "vim.desktop", "vim", "text/plain;");
             d.write("config/mimeapps.list", "[Default Applications]\ntext/plain=vim.desktop\n");
             d.write("config/xfce-mimeapps.list", "[Default Applications]\ntext/plain=mousepad.desktop\n");
         },
         "mousepad"},
        {"the user's entry stands for the system's of the same id", "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;");
             d.app("home", "mousepad.desktop", "my-mousepad", "text/plain;");
         },
         "my-mousepad"},
        {"an entry the user hid is not installed",
         "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;");
             d.app("home", "mousepad.desktop", "mousepad", "text/plain;", "Hidden=true\n");
         },
         {}},
        {"an entry whose TryExec program is missing is not installed", "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;",
                   "TryExec=" + d.dir.filePath("bin/no-such-program").toUtf8() + "\n");
             d.app("system", "vim.desktop", "vim", "text/plain;");
         },
         "vim"},
        {"a removed association is not taken",
         "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "mousepad.desktop", "mousepad", "text/plain;");
             d.write("home/applications/mimeapps.list", "[Removed Associations]\ntext/plain=mousepad.desktop;\n");
         },
         {}},
        {"no application for JSON nor for plain text",
         "allowlist.json",
         [](FakeDesktop &d) { d.app("system", "viewer.desktop", "viewer", "image/png;"); },
         {}},
        {"a file that is not text never goes to the text editor",
         "photo.png",
         [](FakeDesktop &d) { d.app("system", "mousepad.desktop", "mousepad", "text/plain;"); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop d;
        c.setUp(d);
        const QString path = d.write(QStringLiteral("my data/") + c.file, "[]\n");  // a space in the path
        ASSERT_EQ(d.open(path), c.ran.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("opened"));
        if (c.ran.isEmpty()) continue;
        QFile ran(d.ranFile(c.ran));
        ASSERT_TRUE(waitFor([&] { return ran.exists(); }, 10000)) << c.ran.toStdString() << " never ran";
        ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
        EXPECT_EQ(ran.readAll(), path.toUtf8() + "\n") << "started with the file alone";
        const QStringList others = QDir(d.dir.path()).entryList({QStringLiteral("ran-*")}, QDir::Files);
        EXPECT_EQ(others, QStringList{QStringLiteral("ran-") + c.ran}) << others.join(", ").toStdString();
    }
}

// A session bus that takes the connection and never answers (a bus that is
// stuck or overloaded, or stopped): the ask does not wait for it, and the event
// loop goes on turning. At the time limit the launch gives up its bus and GIO
// starts the default application's program without it, a D-Bus activated one
// by its Exec line too: what opens is said as opened. The same where Qt's
// event loop does not turn GLib's (the opener turns it).
TEST(DesktopOpener, ALaunchTheBusNeverAnswersStartsTheProgramWithoutItAndSaysSo) {
    const struct {
        const char *what;
        bool dbusActivated;
        bool glibLoop;
    } rows[] = {
        {"a plain editor", false, true},
        {"a plain editor, QT_NO_GLIB", false, false},
        {"a D-Bus activated editor", true, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        FakeDesktop d;
        d.glibLoop = r.glibLoop;
        if (r.dbusActivated)
            d.dbusApp(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("editor"));
        else
            d.app("system", "editor.desktop", "editor", "text/plain;");
        QLocalServer stuck;  // takes connections, never reads or answers
        ASSERT_TRUE(stuck.listen(d.dir.filePath(QStringLiteral("stuck-bus"))));
        d.bus = QStringLiteral("unix:path=") + stuck.fullServerName();
        const QString path = d.write(QStringLiteral("allowlist.json"), "[]\n");
        EXPECT_EQ(d.open(path, {QStringLiteral("300"), QStringLiteral("turns")}).toStdString(), "turned\nopened");
        EXPECT_TRUE(waitFor([&] { return QFile::exists(d.ranFile(QStringLiteral("editor"))); }, 10000));
    }
}

// An editor whose program ends with a failure at once (its Exec line fails) opened
// nothing, and the answer says so as soon as it ends, on a bus that never answers too
// (a plain editor is started without asking the bus). One that ends well (it handed
// the file to its instance already running) opened it; one still running at the time
// limit opened it too.
TEST(DesktopOpener, AnEditorWhoseProgramFailsAtOnceOpenedNothing) {
    const struct {
        const char *what;
        QByteArray then;  // what the editor's program does once started
        bool stuckBus;
        QStringList more;  // the probe's time limit
        const char *said;
    } rows[] = {
        {"it fails at once", "exit 1", false, {}, "nothing"},
        {"it fails at once, on a bus that never answers", "exit 1", true, {}, "nothing"},
        {"it is killed at once", "kill -KILL $$", false, {}, "nothing"},
        {"it hands the file on and ends well", "exit 0", true, {}, "opened"},
        {"it still runs at the time limit", "read line < \"$0.hold\"", false, {QStringLiteral("300")}, "opened"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        FakeDesktop d;
        d.app("system", "editor.desktop", "editor", "text/plain;", {}, r.then);
        const QString hold = d.dir.filePath(QStringLiteral("bin/editor.hold"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(hold).constData(), 0600), 0);
        QLocalServer stuck;  // takes connections, never reads or answers
        if (r.stuckBus) {
            ASSERT_TRUE(stuck.listen(d.dir.filePath(QStringLiteral("stuck-bus"))));
            d.bus = QStringLiteral("unix:path=") + stuck.fullServerName();
        }
        const QString path = d.write(QStringLiteral("allowlist.json"), "[]\n");
        EXPECT_EQ(d.open(path, r.more).toStdString(), r.said);
        EXPECT_TRUE(waitFor([&] { return QFile::exists(d.ranFile(QStringLiteral("editor"))); }, 10000))
            << "never started";
        // Lets a program still running end.
        const int end = ::open(QFile::encodeName(hold).constData(), O_WRONLY | O_NONBLOCK);
        if (end >= 0) {
            EXPECT_EQ(::write(end, "\n", 1), 1);
            ::close(end);
        }
    }
}

// An editor run in a terminal: the terminal's own end says nothing of it, but the
// editor's does. One that fails at once opened nothing, and the answer says so as
// soon as it ends; one that ends well, or still runs at the time limit, opened it.
// It runs in the entry's folder, with the file.
TEST(DesktopOpener, AnEditorInATerminalThatFailsAtOnceOpenedNothing) {
    const struct {
        const char *what;
        QByteArray then;
        QStringList more;
        const char *said;
    } rows[] = {
        {"it fails at once", "exit 3", {}, "nothing"},
        {"it is killed at once", "kill -KILL $$", {}, "nothing"},
        {"it ends well", "exit 0", {}, "opened"},
        {"it still runs at the time limit", "read line < \"$0.hold\"", {QStringLiteral("300")}, "opened"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        FakeDesktop d;
        d.terminal();
        const QString folder = d.dir.filePath(QStringLiteral("work 100%"));
        ASSERT_TRUE(QDir().mkpath(folder));
        d.app("system", "vim.desktop", "vim", "text/plain;", "Terminal=true\nPath=" + folder.toUtf8() + "\n",
              "pwd >> \"$0.cwd\"\n" + r.then);
        const QString hold = d.dir.filePath(QStringLiteral("bin/vim.hold"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(hold).constData(), 0600), 0);
        const QString path = d.write(QStringLiteral("my data/brief-style.md"), "Short.\n");
        EXPECT_EQ(d.open(path, r.more).toStdString(), r.said);
        QFile ran(d.ranFile(QStringLiteral("vim")));
        ASSERT_TRUE(waitFor([&] { return ran.exists(); }, 10000)) << "never started";
        ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
        EXPECT_EQ(ran.readAll(), path.toUtf8() + "\n") << "started with the file alone";
        QFile cwd(d.dir.filePath(QStringLiteral("bin/vim.cwd")));
        ASSERT_TRUE(waitFor([&] { return cwd.exists(); }, 10000));
        ASSERT_TRUE(cwd.open(QIODevice::ReadOnly));
        EXPECT_EQ(cwd.readAll(), QFile::encodeName(folder) + "\n") << "started once, in the entry's folder";
        const int end = ::open(QFile::encodeName(hold).constData(), O_WRONLY | O_NONBLOCK);
        if (end >= 0) {
            EXPECT_EQ(::write(end, "\n", 1), 1);
            ::close(end);
        }
    }
}

// The program ignores a broken pipe and an oversized file (each fails a write
// instead); an editor started for a file gets the default action of each, as one
// started from the desktop's menu would.
// The pipe an editor in a terminal reports its end through is in a folder of
// the user's runtime folder that only the user can enter: the wrapper may
// outlive the report, and nobody else can put a pipe or a link in its place.
TEST(ExitReport, ThePipeIsInAFolderOfTheUsersOwnRuntimeFolder) {
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray was = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    auto report = ExitReport::make([](bool) {});
    qputenv("XDG_RUNTIME_DIR", was);
    ASSERT_TRUE(report);
    const QList<QByteArray> line = report->wrap({"true"});
    const auto pipe = std::find_if(line.begin(), line.end(), [](const QByteArray &a) { return a.endsWith("/exit"); });
    ASSERT_NE(pipe, line.end());
    EXPECT_TRUE(pipe->startsWith(QFile::encodeName(runtime.path()) + '/')) << pipe->constData();
    struct stat folder {};
    ASSERT_EQ(::stat(QFileInfo(QFile::decodeName(*pipe)).path().toLocal8Bit().constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST(DesktopOpener, TheEditorGetsTheDefaultActionOfTheSignalsTheProgramIgnores) {
    FakeDesktop d;
    d.app("system", "editor.desktop", "editor", "text/plain;", {},
          "grep '^SigIgn:' /proc/$$/status > \"$0.tmp\" && mv \"$0.tmp\" \"$0.ignored\"");
    const QString path = d.write(QStringLiteral("allowlist.json"), "[]\n");
    const auto pipeWas = std::signal(SIGPIPE, SIG_IGN), sizeWas = std::signal(SIGXFSZ, SIG_IGN);  // the probe's too
    const QString said = d.open(path);
    std::signal(SIGPIPE, pipeWas);
    std::signal(SIGXFSZ, sizeWas);
    EXPECT_EQ(said.toStdString(), "opened");
    QFile ignored(d.dir.filePath(QStringLiteral("bin/editor.ignored")));
    ASSERT_TRUE(waitFor([&] { return ignored.exists(); }, 10000)) << "never started";
    ASSERT_TRUE(ignored.open(QIODevice::ReadOnly));
    const QByteArray line = ignored.readAll().trimmed();
    ASSERT_TRUE(line.startsWith("SigIgn:")) << line.toStdString();
    bool parsed = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&parsed, 16);
    ASSERT_TRUE(parsed) << line.toStdString();
    EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0U) << "a broken pipe is ignored";
    EXPECT_EQ(mask & (1ULL << (SIGXFSZ - 1)), 0U) << "an oversized file is ignored";
}

// A started program someone else reaps (here the test, by its process id): how it
// ended is not known, so nothing is told, and it is watched no more (its process
// file descriptor stays readable for good: watched on, it would turn the event
// loop without rest).
TEST(StartedProgram, OneReapedElsewhereIsWatchedNoMore) {
    QTemporaryDir dir;
    const QByteArray pidPipe = QFile::encodeName(dir.filePath(QStringLiteral("pid")));
    ASSERT_EQ(::mkfifo(pidPipe.constData(), 0600), 0);
    bool told = false;
    const std::unique_ptr<StartedProgram> program =
        StartedProgram::start({"sh", "-c", "echo $$ > \"$0\"", pidPipe}, {}, {}, [&told](bool) { told = true; });
    ASSERT_TRUE(program && program->heard());
    // Read, and reaped, before the event loop turns: the watch can't reap it first.
    QFile written(QFile::decodeName(pidPipe));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(written.readAll().trimmed().toInt());
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED), 0) << "not the test's child";
    EXPECT_TRUE(waitFor([&] { return !program->heard(); })) << "still watched";
    EXPECT_FALSE(told);
}

// The command line an entry's Exec key gives for the file: the field codes, the quoting.
TEST(ExecLine, TheFieldCodesGiveTheFileOnce) {
    const QString file = QStringLiteral("/home/ann/my data/allowlist.json");
    const QByteArray uri = "file:///home/ann/my%20data/allowlist.json";
    const struct {
        const char *exec;
        std::optional<QList<QByteArray>> argv;
    } rows[] = {
        {"mousepad %f", QList<QByteArray>{"mousepad", file.toUtf8()}},
        {"mousepad %F", QList<QByteArray>{"mousepad", file.toUtf8()}},
        {"code --reuse %u", QList<QByteArray>{"code", "--reuse", uri}},
        {"code %U", QList<QByteArray>{"code", uri}},
        {"edit %f %u", QList<QByteArray>{"edit", file.toUtf8()}},
        {"edit", QList<QByteArray>{"edit", file.toUtf8()}},
        {"edit %i %c %k %f", QList<QByteArray>{"edit", "--icon", "ed", "Ed It", "/apps/ed.desktop", file.toUtf8()}},
        {"edit --at=100%% %d %D %n %N %v %m %f", QList<QByteArray>{"edit", "--at=100%", file.toUtf8()}},
        {"\"/opt/my edit/bin/edit\" --title \"a \\\"b\\\"\" %f",
         QList<QByteArray>{"/opt/my edit/bin/edit", "--title", "a \"b\"", file.toUtf8()}},
        {"edit \"unclosed %f", std::nullopt},
        {" ", std::nullopt},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.exec);
        const ExecEntry entry{QString::fromUtf8(r.exec), QStringLiteral("Ed It"), QStringLiteral("ed"),
                              QStringLiteral("/apps/ed.desktop")};
        EXPECT_EQ(execLine(entry, file), r.argv);
    }

    // A command line written as an Exec value starts as it stands, the file after it.
    const QList<QByteArray> argv{"/bin/sh", "-c", "printf '%s\\n' \"$1\" 1<>\"$p\"; exit $?", "sh",
                                 "/tmp/my dir/100%f", "it's \\ `x` \"y\""};
    const ExecEntry written{QString::fromUtf8(execValue(argv)), {}, {}, {}};
    EXPECT_EQ(execLine(written, file), argv + QList<QByteArray>{file.toUtf8()});
}

// A D-Bus activated default application on a bus that answers: the bus starts
// it and it opens the file; one the bus can't start opens nothing, and the
// answer says so (GIO waits for the application's reply, not only for the ask);
// one that takes the file and never answers is given up at the time limit, and
// whether it opened the file is not known. Where Qt's event loop does not turn
// GLib's, the opener turns it.
TEST(DesktopOpener, ADBusActivatedApplicationOpensTheFileOrTheAnswerSaysWhatIsKnown) {
    enum class App { answers, missing, silent };
    const struct {
        const char *what;
        App app;
        bool glibLoop;
        const char *said;
    } rows[] = {
        {"the bus starts it", App::answers, true, "opened"},
        {"the bus can't start it", App::missing, true, "nothing"},
        {"the bus starts it, QT_NO_GLIB", App::answers, false, "opened"},
        {"it never answers", App::silent, true, "unknown"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        FakeDesktop d;
        d.glibLoop = r.glibLoop;
        PrivateBus bus;
        const QString got = d.dir.filePath(QStringLiteral("got-uris"));
        ASSERT_TRUE(bus.start());
        if (r.app != App::missing) {
            QFile service(bus.servicesDir() + QStringLiteral("/org.example.Editor.service"));
            const QByteArray text = "[D-BUS Service]\nName=org.example.Editor\nExec=" WF_FAKE_DBUS_APP
                                    " org.example.Editor " +
                                    got.toUtf8() + (r.app == App::silent ? " silent" : "") + "\n";
            ASSERT_TRUE(service.open(QIODevice::WriteOnly) && service.write(text) == text.size());
        }
        d.bus = bus.address();
        d.dbusApp(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("editor"));
        const QString path = d.write(QStringLiteral("my data/activities.json"), "{}\n");
        const QStringList limit = r.app == App::silent ? QStringList{QStringLiteral("1000")} : QStringList{};
        ASSERT_EQ(d.open(path, limit).toStdString(), r.said);
        if (r.app != App::missing) {
            QFile uris(got);
            ASSERT_TRUE(waitFor([&] { return uris.exists(); }, 10000)) << "the application was never asked";
            ASSERT_TRUE(uris.open(QIODevice::ReadOnly));
            EXPECT_EQ(uris.readAll(), QUrl::fromLocalFile(path).toEncoded() + "\n");
        }
        EXPECT_FALSE(QFile::exists(d.ranFile(QStringLiteral("editor")))) << "started by its Exec line, not the bus";
    }
}

// A folder, or a link, goes to the desktop as it always did.
TEST(DesktopOpener, FoldersAndLinksGoToTheDesktop) {
    QTemporaryDir dir;
    QList<QUrl> desktop;
    DesktopOpener::Neighbours n;
    n.desktop = [&desktop](const QUrl &url) {
        desktop << url;
        return true;
    };
    DesktopOpener opener(n);
    const QList<QUrl> urls{QUrl::fromLocalFile(dir.path()), QUrl(QStringLiteral("https://example.org/brief"))};
    QList<Opener::Opened> answers;
    for (const QUrl &url : urls) opener.open(url, [&answers](Opener::Opened opened) { answers << opened; });
    EXPECT_EQ(desktop, urls);
    EXPECT_EQ(answers, QList<Opener::Opened>({Opener::Opened::yes, Opener::Opened::yes}));
}

namespace {

QList<QMessageBox *> boxes() {
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out << box;
    return out;
}

}  // namespace

// "Edit allowed apps…" in a window: the desktop answers later, and when nothing
// opened the file that window says so, naming the file and its path; a window
// closed before the answer, or the tray menu (no window of ours active), gets a
// message in a window of its own; a file that opens says nothing, and one the
// desktop did not answer for in time is said as not known, never as nothing
// opened. The one who asked hears the answer too.
TEST(SayingOpener, SaysInTheWindowClickedInWhenNothingOpensTheFile) {
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/ann/.local/share/Wrenfield/allowlist.json"));
    RecordingOpener desktop;
    desktop.holding = true;
    SayingOpener opener(desktop);
    using O = Opener::Opened;
    QList<O> heard;
    const auto hear = [&heard](O opened) { heard << opened; };

    auto window = std::make_unique<QWidget>();
    auto *edit = new QPushButton(QStringLiteral("Edit allowed apps…"), window.get());
    QObject::connect(edit, &QPushButton::clicked, [&] { opener.open(url, hear); });
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_EQ(desktop.opened, QList<QUrl>{url});
    EXPECT_TRUE(boxes().isEmpty()) << "said before the desktop answered";
    desktop.answer(O::no);
    EXPECT_EQ(heard, QList<O>{O::no});
    const QList<QMessageBox *> said = boxes();
    ASSERT_EQ(said.size(), 1) << "nothing was said on screen";
    EXPECT_EQ(said[0]->parentWidget(), window.get());
    EXPECT_EQ(said[0]->windowModality(), Qt::NonModal);
    EXPECT_EQ(said[0]->text(), QStringLiteral("Nothing opened “allowlist.json”"));
    EXPECT_TRUE(said[0]->informativeText().contains(url.toLocalFile()));
    delete said[0];

    // The window closes before the answer comes.
    QTest::mouseClick(edit, Qt::LeftButton);
    window->hide();
    desktop.answer(O::no);
    const QList<QMessageBox *> closed = boxes();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0]->parentWidget(), nullptr);
    delete closed[0];
    window.reset();

    ASSERT_TRUE(waitFor([] { return QApplication::activeWindow() == nullptr; }));
    opener.open(url);
    desktop.answer(O::no);
    const QList<QMessageBox *> alone = boxes();
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0]->parentWidget(), nullptr);
    delete alone[0];

    heard.clear();
    opener.open(url, hear);
    desktop.answer(O::yes);
    EXPECT_EQ(heard, QList<O>{O::yes});
    EXPECT_TRUE(boxes().isEmpty());

    opener.open(url, hear);
    desktop.answer(O::unknown);
    EXPECT_EQ(heard, QList<O>({O::yes, O::unknown}));
    const QList<QMessageBox *> unknown = boxes();
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_EQ(unknown[0]->text(), QStringLiteral("No answer yet about opening “allowlist.json”"));
    EXPECT_FALSE(unknown[0]->informativeText().contains(QStringLiteral("No application")));
    EXPECT_TRUE(unknown[0]->informativeText().contains(url.toLocalFile()));
    delete unknown[0];
}
