// The brief script on the real program, started as a user would start it on
// an X server and a session bus of the test's own: nothing the script starts
// outlives the program, however the program ends; the script gets nothing of
// the program but its three streams; and a file-size limit makes a save fail,
// said on stderr, instead of ending the program.

#include "desktop/test_servers.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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

const QByteArray kStarts =
    "trap '' TERM\n"
    "( setsid sleep 300 & echo $! > escaped.pid )\n"
    "sleep 300 &\necho $! > child.pid\n"
    "wait\n";

}  // namespace

// Logout ends the session with SIGHUP (or SIGTERM): the program quits as Quit
// quits, and what its script started, in a session of its own or not, ends with it.
TEST(ProgramBrief, ASignalEndsTheProgramAndEverythingItsScriptStarted) {
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        BriefRun run;
        ASSERT_TRUE(run.startServers());
        run.start();
        ASSERT_TRUE(run.runScript(kStarts, {"escaped.pid", "child.pid"}))
            << run.program.process().readAllStandardError().toStdString();
        EXPECT_EQ(run.endWith(sig), 0) << "the program did not quit cleanly";
        EXPECT_TRUE(waitFor([&] { return gone(run.read("escaped.pid")) && gone(run.read("child.pid")); }, 5000));
        EXPECT_TRUE(gone(run.read("escaped.pid"))) << "a process in a session of its own outlived the program";
        EXPECT_TRUE(gone(run.read("child.pid")));
    }
}

// The X server goes away (the session ends under the program): the program
// ends, and so does everything its script started.
TEST(ProgramBrief, LosingTheDisplayEndsTheScriptWithTheProgram) {
    BriefRun run;
    ASSERT_TRUE(run.startServers());
    run.start();
    ASSERT_TRUE(run.runScript(kStarts, {"escaped.pid", "child.pid"}));
    run.x.stop();
    EXPECT_TRUE(run.program.process().waitForFinished(15000)) << "the program outlived its display";
    EXPECT_TRUE(waitFor([&] { return gone(run.read("escaped.pid")) && gone(run.read("child.pid")); }, 5000));
    EXPECT_TRUE(gone(run.read("escaped.pid")));
    EXPECT_TRUE(gone(run.read("child.pid")));
}

// A program killed outright can stop nothing; the next start stops what its
// script left running, found in the run's record by pid and start time.
TEST(ProgramBrief, TheNextStartStopsWhatAKilledProgramsScriptLeftRunning) {
    BriefRun run;
    ASSERT_TRUE(run.startServers());
    run.start();
    ASSERT_TRUE(run.runScript(kStarts, {"escaped.pid", "child.pid"}));
    const QByteArray escaped = run.read("escaped.pid").trimmed(), child = run.read("child.pid").trimmed();
    ASSERT_TRUE(waitFor(
        [&] {
            const QByteArray record = run.read("brief-run.pids");
            return record.contains("\n" + escaped + " ") && record.contains("\n" + child + " ");
        },
        10000))
        << run.read("brief-run.pids").toStdString();
    EXPECT_EQ(run.endWith(SIGKILL), -1);
    EXPECT_FALSE(gone(escaped));
    EXPECT_FALSE(gone(child));

    run.start();
    EXPECT_TRUE(waitFor([&] { return gone(escaped) && gone(child); }, 15000)) << "the next start left them running";
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(run.path("brief-run.pids")); }, 5000));
    EXPECT_EQ(run.endWith(SIGTERM), 0);
    EXPECT_TRUE(run.program.process().readAllStandardError().contains(
        "wrenfield: stopped 2 processes that an earlier brief run left running"));
}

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
    // Once sleep has loaded (the loader opens its libraries for a moment), it holds what it inherited.
    waitFor([&] {
        fds.clear();
        QFile comm("/proc/" + pid + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll() != "sleep\n") return false;
        for (const QString &fd :
             QDir(fdDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
            fds << (fd + " -> " + QFile::symLinkTarget(fdDir + "/" + fd)).toUtf8();
        return fds.size() == 3;
    });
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
