// The brief script on the real program, started as a user would start it on
// an X server and a session bus of the test's own: nothing the script starts
// outlives the program, however the program ends and whatever environment
// the script's processes kept, and the run is recorded failed; the script
// gets nothing of the program but its three streams; and a file-size limit
// makes a save fail, said on stderr, instead of ending the program.

#include "desktop/menu_host.h"
#include "desktop/test_servers.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

namespace {

// True when the process has ended (a zombie nobody reaps counts as ended).
bool gone(const QByteArray &pid) {
    QFile stat("/proc/" + pid.trimmed() + "/stat");
    if (pid.trimmed().isEmpty() || !stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// One run of the program with its own home, app folder, X server and bus.
struct BriefRun {
    QTemporaryDir home;
    PrivateX x;
    PrivateBus bus;
    OwnProcess program;

    QString sandbox() const { return home.filePath("sandbox"); }
    QString path(const QString &name) const { return QDir(sandbox()).filePath(name); }
    QByteArray read(const QString &name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void put(const QString &name, const QByteArray &bytes) const {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }

    bool startServers() {
        if (!home.isValid() || !x.start() || !bus.start()) return false;
        QDir().mkpath(sandbox());
        return true;
    }

    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home.path());
        e.insert("XDG_CONFIG_HOME", home.filePath("config"));
        e.insert("XDG_DATA_HOME", home.filePath("data"));
        e.insert("XDG_CACHE_HOME", home.filePath("cache"));
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        e.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        e.insert("DISPLAY", x.display());
        e.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.remove("WAYLAND_DISPLAY");
        return e;
    }

    void start() {
        program.process().setProcessChannelMode(QProcess::SeparateChannels);
        program.start(WF_PROGRAM, {"--sandbox", sandbox()}, env());
    }

    // Has the running program run brief.sh, and waits for the pid files it names.
    bool runScript(const QByteArray &script, const QStringList &pidFiles) {
        put("brief.sh", script);
        put("brief.run-now", "");
        return waitFor(
            [&] {
                for (const QString &f : pidFiles)
                    if (!read(f).endsWith('\n')) return false;
                return true;
            },
            20000);
    }

    // Signals the program and waits for it to end; its exit code, or -1 (a crash or a hang).
    int endWith(int sig) {
        QProcess &p = program.process();
        ::kill(pid_t(p.processId()), sig);
        if (!p.waitForFinished(15000)) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

// What the script starts: a child in its group, and three that leave its
// group and session and lose their parent: with the run's environment,
// without the run's variables, and with no environment at all.
const QByteArray kStarts =
    "trap '' TERM\n"
    "sleep 300 &\necho $! > child.pid\n"
    "( setsid sleep 300 & echo $! > escaped.pid )\n"
    "( unset WRENFIELD_DIR WRENFIELD_OUT WRENFIELD_KIND; setsid sleep 300 & echo $! > unmarked.pid )\n"
    "( env -i setsid sleep 300 & echo $! > bare.pid )\n"
    "wait\n";
const QStringList kStarted{"child.pid", "escaped.pid", "unmarked.pid", "bare.pid"};

// How the program ends in the middle of a brief run.
enum class Ending { quit, terminate, hangUp, lostDisplay, killAndRestart, killAllAndRestart };

struct EndingCase {
    const char *name;
    Ending ending;
};

void PrintTo(const EndingCase &c, std::ostream *os) { *os << c.name; }

class ProgramBriefEnding : public testing::TestWithParam<EndingCase> {};

// The user's Quit in the tray menu, read and chosen over D-Bus as a tray does.
void chooseQuit(MenuHost &host, QDBusConnection &tray) {
    ASSERT_TRUE(waitFor([&] { return !host.items_.isEmpty(); }, 30000)) << "no tray item registered";
    const QString item = host.items_.first();
    const QString path = itemProperty(tray, item, "Menu").value<QDBusObjectPath>().path();
    std::optional<MenuNode> menu;
    ASSERT_TRUE(waitFor(
        [&] {
            menu = menuLayout(tray, item, path);
            return menu && menu->find("Quit Wrenfield");
        },
        30000));
    chooseMenuEntry(tray, item, path, *menu->find("Quit Wrenfield"));
}

}  // namespace

// However the program ends during a run (Quit; SIGTERM or SIGHUP, as a logout
// ends the session; the X server going away; a kill, of the program alone or
// of the run's keeper too, and the next start), no process the script
// started runs on, whatever of the run's environment it kept, the run's
// status says it failed and its record is gone; and no process object is
// left running (Qt would say so on stderr).
TEST_P(ProgramBriefEnding, NothingTheScriptStartedOutlivesTheProgram) {
    const Ending ending = GetParam().ending;
    BriefRun run;
    ASSERT_TRUE(run.startServers());
    QDBusConnection tray = QDBusConnection::connectToBus(run.bus.address(), "tray-host");
    MenuHost host;
    if (ending == Ending::quit) ASSERT_TRUE(host.serve(tray));
    run.start();
    ASSERT_TRUE(run.runScript(kStarts, kStarted)) << run.program.process().readAllStandardError().toStdString();
    QList<QByteArray> pids;
    for (const QString &f : kStarted) pids << run.read(f).trimmed();
    auto running = [&] {
        QStringList out;
        for (qsizetype i = 0; i < pids.size(); ++i)
            if (!gone(pids[i])) out << kStarted[i];
        return out;
    };
    QProcess &program = run.program.process();

    switch (ending) {
        case Ending::quit:
            chooseQuit(host, tray);
            ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not quit";
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0);
            break;
        case Ending::terminate:
            EXPECT_EQ(run.endWith(SIGTERM), 0) << "the program did not quit cleanly";
            break;
        case Ending::hangUp:
            EXPECT_EQ(run.endWith(SIGHUP), 0) << "the program did not quit cleanly";
            break;
        case Ending::lostDisplay:
            run.x.stop();
            ASSERT_TRUE(program.waitForFinished(60000)) << "the program outlived its display";
            break;
        case Ending::killAndRestart:
        case Ending::killAllAndRestart: {
            // A program killed outright can stop nothing: its keeper stops the
            // run when the program goes, and when the keeper was killed too,
            // the next start stops what the run's record lists, by pid and
            // start time.
            ASSERT_TRUE(waitFor(
                [&] {
                    const QByteArray record = run.read("brief-run.pids");
                    return std::all_of(pids.begin(), pids.end(),
                                       [&](const QByteArray &pid) { return record.contains("\n" + pid + " "); });
                },
                60000))
                << run.read("brief-run.pids").toStdString();
            // The keeper is listed first.
            const QByteArray keeper = run.read("brief-run.pids").split('\n').value(1).split(' ').value(0);
            ASSERT_FALSE(gone(keeper));
            EXPECT_EQ(run.endWith(SIGKILL), -1);
            if (ending == Ending::killAllAndRestart) {
                ::kill(pid_t(keeper.toInt()), SIGKILL);
                ASSERT_TRUE(waitFor([&] { return gone(keeper); }, 10000));
                EXPECT_EQ(running(), kStarted);
            }
            // What a write cut short by the kill leaves, and a link of the same shape.
            run.put("brief-status.json.tmp-k1ll9", "{ half");
            run.put("../outside.txt", "kept");
            ASSERT_TRUE(QFile::link(run.home.filePath("outside.txt"), run.path("context.json.tmp-l1nk")));
            // And in the calendar folder: a calendar being made, an event being saved,
            // and a sync tool's event on its way in.
            const QString made = "calendars/.wrenfield-k1ll9k1ll9k1l.wrenfield.tmp";
            const QString saving = "calendars/work/.wrenfield-k1ll9k1ll9k1l.b1.ics.tmp";
            const QString syncing = "calendars/work/.syncthing.ev1202.ics.tmp";
            ASSERT_TRUE(QDir().mkpath(run.path(made)));
            ASSERT_TRUE(QDir().mkpath(run.path("calendars/work")));
            run.put(made + "/displayname", "Wrenfield");
            run.put(saving, "BEGIN:VCAL");
            run.put(syncing, "BEGIN:VCALENDAR");
            QFile::remove(run.path("brief.sh"));  // no new run at the next start
            run.start();
            EXPECT_TRUE(waitFor([&] { return running().isEmpty(); }, 60000)) << "the next start left them running";
            EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(run.path("brief-run.pids")); }, 60000));
            EXPECT_TRUE(waitFor([&] { return !run.read("brief-status.json").contains("\"running\""); }, 60000));
            // The stop is said once it has been taken in, after the record went.
            QByteArray said;
            const QByteArray stopped = "wrenfield: stopped 4 processes that an earlier brief run left running";
            if (ending == Ending::killAllAndRestart)
                EXPECT_TRUE(waitFor(
                    [&] {
                        said += program.readAllStandardError();
                        return said.contains(stopped);
                    },
                    60000))
                    << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(run.path("brief-status.json.tmp-k1ll9")));
            EXPECT_TRUE(QFileInfo(run.path("context.json.tmp-l1nk")).isSymLink());
            EXPECT_EQ(run.read("../outside.txt"), "kept");
            EXPECT_FALSE(QFileInfo::exists(run.path(made)));
            EXPECT_FALSE(QFileInfo::exists(run.path(saving)));
            EXPECT_EQ(run.read(syncing), "BEGIN:VCALENDAR");
            EXPECT_TRUE(QFileInfo(run.path("calendars/work")).isDir());
            EXPECT_EQ(run.endWith(SIGTERM), 0);
            said += program.readAllStandardError();
            EXPECT_TRUE(said.contains("wrenfield: removed 1 temporary file that an interrupted save left"))
                << said.toStdString();
            EXPECT_TRUE(said.contains("wrenfield: removed 2 leftovers of an interrupted calendar save in " +
                                      QFile::encodeName(run.path("calendars"))))
                << said.toStdString();
            break;
        }
    }
    // The program ends only once they have: nothing is waited for.
    EXPECT_EQ(running(), QStringList()) << "outlived the program";

    const QJsonObject status = QJsonDocument::fromJson(run.read("brief-status.json")).object();
    EXPECT_EQ(status["state"].toString(), "failed");
    const bool killed = ending == Ending::killAndRestart || ending == Ending::killAllAndRestart;
    EXPECT_EQ(status["detail"].toString(),
              killed ? "Wrenfield ended while the brief was being written" : "stopped because Wrenfield quit");
    EXPECT_FALSE(QFileInfo::exists(run.path("brief-run.pids")));
    const QByteArray said = program.readAllStandardError();
    EXPECT_FALSE(said.contains("QProcess: Destroyed")) << said.toStdString();
    QDBusConnection::disconnectFromBus("tray-host");
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramBriefEnding,
                         testing::Values(EndingCase{"Quit", Ending::quit}, EndingCase{"Sigterm", Ending::terminate},
                                         EndingCase{"Sighup", Ending::hangUp},
                                         EndingCase{"LosingTheDisplay", Ending::lostDisplay},
                                         EndingCase{"KillAndRestart", Ending::killAndRestart},
                                         EndingCase{"KillAllAndRestart", Ending::killAllAndRestart}),
                         [](const testing::TestParamInfo<EndingCase> &info) { return std::string(info.param.name); });

// The script sees its three streams and nothing else of the program: no
// socket, no file, no pipe the program holds.
TEST(ProgramBrief, TheScriptInheritsNoDescriptorOfTheProgram) {
    BriefRun run;
    ASSERT_TRUE(run.startServers());
    run.start();
    // What the script's process holds once it is a program that opens nothing itself.
    ASSERT_TRUE(run.runScript("echo $$ > sleep.pid\nexec sleep 300\n", {"sleep.pid"}));
    const QString pid = QString::fromLatin1(run.read("sleep.pid").trimmed());
    const QString fdDir = "/proc/" + pid + "/fd";
    QList<QByteArray> fds;
    // Once sleep sleeps, its loader is done (it opens the libraries for a
    // moment, running): what it holds then is what it inherited.
    ASSERT_TRUE(waitFor(
        [&] {
            QFile status("/proc/" + pid + "/status");
            return QFileInfo(QFile::symLinkTarget("/proc/" + pid + "/exe")).fileName() == "sleep" &&
                   status.open(QIODevice::ReadOnly) && status.readAll().contains("\nState:\tS (sleeping)");
        },
        60000));
    for (const QString &fd : QDir(fdDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
        fds << (fd + " -> " + QFile::symLinkTarget(fdDir + "/" + fd)).toUtf8();
    ASSERT_EQ(fds.size(), 3) << fds.join('\n').toStdString();
    EXPECT_EQ(fds[0], "0 -> /dev/null");
    EXPECT_TRUE(fds[1].startsWith("1 -> ")) << fds[1].toStdString();
    EXPECT_TRUE(fds[2].startsWith("2 -> ")) << fds[2].toStdString();
    EXPECT_EQ(run.endWith(SIGTERM), 0);
}

// Under a file-size limit (a full disk stands in the same way) a save fails,
// is said on stderr, and the program runs on until it is asked to quit.
TEST(ProgramBrief, AFileSizeLimitFailsASaveInsteadOfEndingTheProgram) {
    BriefRun run;
    ASSERT_TRUE(run.startServers());
    ASSERT_EQ(std::signal(SIGXFSZ, SIG_DFL), SIG_DFL) << "the test itself must not ignore the signal";
    run.program.process().setChildProcessModifier([] {
        ::setpgid(0, 0);
        const rlimit limit{2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    run.program.process().setProcessEnvironment(run.env());
    run.program.process().start(WF_PROGRAM, {"--sandbox", run.sandbox()});
    ASSERT_TRUE(run.program.process().waitForStarted(5000));
    QByteArray said;
    EXPECT_TRUE(waitFor(
        [&] {
            said += run.program.process().readAllStandardError();
            return said.contains("wrenfield: cannot save ") || run.program.process().state() != QProcess::Running;
        },
        20000));
    EXPECT_TRUE(said.contains("wrenfield: cannot save ")) << said.toStdString();
    EXPECT_EQ(run.program.process().state(), QProcess::Running)
        << "exit status " << run.program.process().exitStatus() << ", " << run.program.process().exitCode();
    EXPECT_EQ(run.endWith(SIGTERM), 0);
}
