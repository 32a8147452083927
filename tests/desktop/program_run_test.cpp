// The real program, started as a user would start it, on an X server and a
// session bus of the test's own: the tray item and the launcher badge reach
// the bus, "--go" runs a block into the wheel, and a signal ends it cleanly.

#include "desktop/menu_host.h"
#include "desktop/morning_today.h"
#include "desktop/test_servers.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

namespace {

class BadgeListener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> updates;
public slots:
    void onUpdate(const QString &, const QVariantMap &props) { updates << props; }
};

// One run of the program with its own home, settings, app folder, X and bus.
struct ProgramRun {
    QTemporaryDir home;
    PrivateX x;
    PrivateBus bus;
    OwnProcess program;

    QString sandbox() const { return home.filePath("sandbox"); }
    QString suiteFile() const { return QDir(sandbox()).filePath("com.kestiv.wrenfield.sandbox.json"); }

    bool startServers() { return home.isValid() && x.start() && bus.start(); }

    // Settings as the program stores them: {"values": {key: {type: value}}}.
    void seed(const QJsonObject &values) {
        QDir().mkpath(sandbox());
        QFile f(suiteFile());
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(QJsonObject{{"values", values}, {"wrenfieldDefaults", 1}}).toJson());
    }

    QProcessEnvironment env(const QString &platform) const {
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
        e.insert("QT_QPA_PLATFORM", platform);
        e.remove("WAYLAND_DISPLAY");
        return e;
    }

    void start(const QStringList &args, const QString &platform = "xcb") {
        program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(WF_PROGRAM, args, env(platform));
    }

    QString storedStage() const {
        QFile f(suiteFile());
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QJsonObject v = QJsonDocument::fromJson(f.readAll()).object().value("values").toObject();
        return v.value("stage").toObject().value("string").toString();
    }

    // Ends the program as logout does and returns its exit status (-1: it hung).
    int terminate() {
        QProcess &p = program.process();
        if (p.state() == QProcess::NotRunning) return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(8000)) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

QString trayToolTip(QDBusConnection &c, const QString &service) {
    auto m = QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
    m << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage r = c.call(m, QDBus::Block, 3000);
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
    const QDBusArgument arg = r.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName, title, sub;
    arg.beginStructure();
    arg >> iconName;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w, h;
        QByteArray data;
        arg.beginStructure();
        arg >> w >> h >> data;
        arg.endStructure();
    }
    arg.endArray();
    arg >> title >> sub;
    arg.endStructure();
    return title;
}

TEST(ProgramRuns, GoRunsAFastClassicBlockIntoTheWheelWithTrayAndBadgeThenEndsCleanly) {
    for (int attempt = 1;; ++attempt) {
        ProgramRun run;
        ASSERT_TRUE(run.startServers());
        auto c = QDBusConnection::connectToBus(run.bus.address(), "run-test");
        MenuHost watcher;
        ASSERT_TRUE(watcher.serve(c));
        BadgeListener badge;
        c.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &badge,
                  SLOT(onUpdate(QString, QVariantMap)));

        // A set-up user in classic mode, morning done, blocks of one program minute,
        // and a workday that does not end before midnight.
        const MorningToday morning;
        run.seed({{"workMode", QJsonObject{{"string", "classic"}}},
                  {"setupDone", QJsonObject{{"bool", true}}},
                  {"morningDay", morning.value()},
                  {"weekendsOff", QJsonObject{{"bool", false}}},
                  {"eveningLock", QJsonObject{{"bool", false}}},
                  {"workEnd", QJsonObject{{"int", 24}}},  // no evening, whatever the hour of the run
                  {"work", QJsonObject{{"int", 1}}}});
        run.start({"--sandbox", run.sandbox(), "--fast", "--go"});

        // The tray item registers with the host and shows the running block.
        ASSERT_TRUE(waitFor([&] { return !watcher.items_.isEmpty(); }, 10000)) << "no tray item registered";
        // The one-second block ends in the wheel.
        const bool choosing = waitFor([&] { return run.storedStage() == "choosing"; }, 15000);
        if (!choosing && attempt == 1 && morning.dayChanged()) {
            QDBusConnection::disconnectFromBus("run-test");
            continue;
        }
        ASSERT_TRUE(choosing) << "stage stayed " << run.storedStage().toStdString();
        ASSERT_TRUE(waitFor([&] { return trayToolTip(c, watcher.items_.first()) == QStringLiteral("🎡"); }, 5000))
            << "tray tooltip: " << trayToolTip(c, watcher.items_.first()).toStdString();
        // The badge showed the block's countdown (a count) at some point.
        bool counted = false;
        for (const QVariantMap &u : badge.updates) counted = counted || u.value("count-visible").toBool();
        EXPECT_TRUE(counted) << badge.updates.size() << " badge updates";

        EXPECT_EQ(run.terminate(), 0) << "the program did not end cleanly on SIGTERM";
        QDBusConnection::disconnectFromBus("run-test");
        return;
    }
}

// The scripted wheel demo is the program's acceptance run: every expectation
// of its report must read true, on a real X server and offscreen.
TEST(ProgramRuns, SpinDemoReportsEveryExpectationTrue) {
    for (const QString &platform : {QStringLiteral("xcb"), QStringLiteral("offscreen")}) {
        SCOPED_TRACE(platform.toStdString());
        ProgramRun run;
        ASSERT_TRUE(run.startServers());
        // Today's morning is done: else, from 05:00, the day rollover takes back
        // a block whose end is not today, as is the minute of "1 more minute"
        // when the demo runs in the last minute before midnight.
        run.seed({{"morningDay", MorningToday().value()}});
        run.start({"--sandbox", run.sandbox(), "--spin-demo"}, platform);
        QProcess &p = run.program.process();
        ASSERT_TRUE(p.waitForFinished(45000)) << "the demo did not end by itself";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);

        QFile f(QDir(run.sandbox()).filePath("spin-demo.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 5) << QString(lines.join('|')).toStdString();
        static const QRegularExpression rate(
            "^(\\d+) activities · (\\d+) frames in (\\d+\\.\\d\\d) s = (\\d+) per second$");
        const auto m = rate.match(lines[0]);
        ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
        EXPECT_GT(m.captured(1).toInt(), 0);
        EXPECT_GT(m.captured(2).toInt(), 0) << "the wheel drew no frame while spinning";
        const double dur = m.captured(3).toDouble();
        EXPECT_GE(dur, 3.6);
        EXPECT_LE(dur, 4.6);
        std::printf("[%s] %s\n", qPrintable(platform), qPrintable(lines[0]));
        const QStringList expected = {
            "reveal still playing: true; pressed Reroll: true",
            "spinning again after Reroll: true",
            "reveal finished: true; pressed 1 more minute: true",
            "back at work after 1 more minute: true",
        };
        EXPECT_EQ(lines.mid(1).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
}

// True for the workspace and rooms windows (told by their X11 window role).
bool ordinaryWindow(const QProcessEnvironment &env, const QByteArray &id) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start("xprop", {"-id", QString::fromLatin1(id), "WM_WINDOW_ROLE"});
    p.waitForFinished(5000);
    const QByteArray out = p.readAllStandardOutput();
    return out.contains("\"workspace\"") || out.contains("\"rooms\"");
}

// Visible top-level windows of a process on the X server, as "WxH+X+Y", except
// the ordinary windows (the launch opens the workspace beside the break screens).
QStringList windowsOf(const PrivateX &x, qint64 pid) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    p.setProcessEnvironment(env);
    p.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    p.waitForFinished(5000);
    QStringList out;
    for (const QByteArray &id : p.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty() || ordinaryWindow(env, id.trimmed())) continue;
        QProcess g;
        g.setProcessEnvironment(env);
        g.start("xdotool", {"getwindowgeometry", "--shell", QString::fromLatin1(id.trimmed())});
        g.waitForFinished(5000);
        QMap<QString, QString> v;
        for (const QByteArray &line : g.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0) v.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)));
        }
        out << QStringLiteral("%1x%2+%3+%4").arg(v["WIDTH"], v["HEIGHT"], v["X"], v["Y"]);
    }
    out.sort();
    return out;
}

TEST(ProgramRuns, ASecondScreenAppearingDuringABreakGetsItsOwnWindow) {
    ProgramRun run;
    ASSERT_TRUE(run.home.isValid());
    ASSERT_TRUE(run.x.start("2560x800x24"));
    ASSERT_TRUE(run.bus.start());
    // A break that was running when the program last stopped: it comes back on start.
    const QString end = QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate);
    const QByteArray walk = QJsonDocument(QJsonObject{{"id", "walk"},
                                                      {"emoji", "🚶"},
                                                      {"name", "Walk"},
                                                      {"category", "outdoors"},
                                                      {"how", "Around the block."},
                                                      {"maxPerDay", 3},
                                                      {"from", 0},
                                                      {"to", 24},
                                                      {"weight", 1}})
                                .toJson(QJsonDocument::Compact);
    run.seed({{"stage", QJsonObject{{"string", "onBreak"}}},
              {"act", QJsonObject{{"data", QString::fromLatin1(walk.toBase64())}}},
              {"endAt", QJsonObject{{"date", end}}},
              {"remaining", QJsonObject{{"double", 0}}},
              {"setupDone", QJsonObject{{"bool", true}}}});
    run.start({"--sandbox", run.sandbox()});
    const qint64 pid = run.program.process().processId();
    ASSERT_TRUE(waitFor([&] { return windowsOf(run.x, pid) == QStringList{"2560x800+0+0"}; }, 10000))
        << windowsOf(run.x, pid).join(' ').toStdString();

    // The one display becomes two side by side.
    ASSERT_TRUE(run.x.run("xrandr", {"--setmonitor", "LEFT", "1280/338x800/211+0+0", "screen"}));
    ASSERT_TRUE(run.x.run("xrandr", {"--setmonitor", "RIGHT", "1280/338x800/211+1280+0", "none"}));
    const QStringList both = {"1280x800+0+0", "1280x800+1280+0"};
    EXPECT_TRUE(waitFor([&] { return windowsOf(run.x, pid) == both; }, 10000))
        << windowsOf(run.x, pid).join(' ').toStdString();
    EXPECT_EQ(run.storedStage(), "onBreak");
    EXPECT_EQ(run.terminate(), 0);
}

// "--snapshot" runs alone: it writes the picture and ends, before any tray
// item, timer or day state exists; with one argument too few, a scene that
// names no screen, a flag for the file or a size that is none, it is a usage
// error and nothing starts.
TEST(ProgramRuns, SnapshotModeRendersAndStopsBeforeAnythingElse) {
    ProgramRun run;
    ASSERT_TRUE(run.startServers());
    auto c = QDBusConnection::connectToBus(run.bus.address(), "snap-test");
    MenuHost watcher;
    ASSERT_TRUE(watcher.serve(c));

    const QString png = run.home.filePath("wheel.png");
    run.start({"--sandbox", run.sandbox(), "--snapshot", "spin-mid", png, "800x500"}, "offscreen");
    QProcess &p = run.program.process();
    ASSERT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(p.exitCode(), 0);
    QImage img(png);
    EXPECT_EQ(img.size(), QSize(800, 500));
    EXPECT_TRUE(watcher.items_.isEmpty()) << "the snapshot mode showed a tray item";
    EXPECT_EQ(run.storedStage(), QString()) << "the snapshot mode wrote the day's state";

    struct Slip {
        QStringList args;
        const char *said;
    };
    const Slip slips[] = {
        {{"--snapshot", "spin-mid"}, "wrenfield: --snapshot needs a scene and a file after it"},
        {{"--snapshot", "evenign", png + ".2"}, "wrenfield: unknown scene \"evenign\" for --snapshot"},
        {{"--snapshot", "spin-mid", "--fast"}, "wrenfield: --snapshot needs a file after the scene, not the flag"},
        {{"--snapshot", "spin-mid", png + ".2", "0x0"}, "wrenfield: bad size \"0x0\" for --snapshot"},
    };
    for (const Slip &slip : slips) {
        ProgramRun plain;
        ASSERT_TRUE(plain.startServers());
        auto c2 = QDBusConnection::connectToBus(plain.bus.address(), "snap-test-2");
        MenuHost watcher2;
        ASSERT_TRUE(watcher2.serve(c2));
        QProcess &q = plain.program.process();
        q.setProcessChannelMode(QProcess::SeparateChannels);  // the line said is read below
        q.setWorkingDirectory(plain.home.path());             // where a picture named "--fast" would go
        plain.program.start(WF_PROGRAM, QStringList{"--sandbox", plain.sandbox()} + slip.args, plain.env("xcb"));
        ASSERT_TRUE(waitFor([&] { return q.state() == QProcess::NotRunning; }, 30000)) << slip.said;
        EXPECT_EQ(q.exitCode(), 2) << slip.said;
        const QStringList lines = QString::fromUtf8(q.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().startsWith(slip.said)) << lines.first().toStdString();
        EXPECT_TRUE(watcher2.items_.isEmpty()) << slip.said;
        EXPECT_FALSE(QFile::exists(png + ".2")) << slip.said;
        EXPECT_FALSE(QFile::exists(plain.home.filePath("--fast"))) << slip.said;
        EXPECT_FALSE(QFileInfo::exists(plain.sandbox())) << "the data folder was made: " << slip.said;
        QDBusConnection::disconnectFromBus("snap-test-2");
    }
    QDBusConnection::disconnectFromBus("snap-test");
}

// One program per data folder: a second plain start hands over to the running
// one and leaves, so there is never a second tray item, tick or wheel.
TEST(ProgramRuns, ASecondStartHandsOverToTheRunningOneAndLeaves) {
    ProgramRun run;
    ASSERT_TRUE(run.startServers());
    auto c = QDBusConnection::connectToBus(run.bus.address(), "second-start");
    MenuHost watcher;
    ASSERT_TRUE(watcher.serve(c));
    run.start({"--sandbox", run.sandbox()});
    ASSERT_TRUE(waitFor([&] { return !watcher.items_.isEmpty(); }, 10000)) << "no tray item registered";

    OwnProcess second;
    second.process().setProcessChannelMode(QProcess::MergedChannels);
    second.start(WF_PROGRAM, {"--sandbox", run.sandbox()}, run.env("xcb"));
    ASSERT_TRUE(second.process().waitForFinished(20000)) << "the second start kept running";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(second.process().readAll().contains("already running")) << "the second start said nothing";

    EXPECT_EQ(run.program.process().state(), QProcess::Running) << "the running program left";
    EXPECT_EQ(watcher.items_.size(), 1) << "a second tray item";
    EXPECT_EQ(run.terminate(), 0);

    // Once the first has ended, a new start runs the folder again.
    run.start({"--sandbox", run.sandbox()});
    EXPECT_TRUE(waitFor([&] { return watcher.items_.size() == 2; }, 10000)) << "the folder stayed taken";
    EXPECT_EQ(run.terminate(), 0);
    QDBusConnection::disconnectFromBus("second-start");
}

// Outside a sandbox the settings file is in the configuration folder, apart
// from the data folder: what a save of it cut short by a crash left there
// goes at the next start, and nothing else there. What the quit itself
// changes (the workspace window's frame) is saved before the program ends.
TEST(ProgramRuns, AStartRemovesTheSettingsFilesLeftoverTemporariesAndNothingElse) {
    ProgramRun run;
    ASSERT_TRUE(run.startServers());
    const QDir config(run.home.filePath("config/Wrenfield"));
    ASSERT_TRUE(QDir().mkpath(config.path()));
    const QString settings = config.filePath("com.kestiv.wrenfield.json");
    const struct {
        const char *name;
        bool removed;
    } files[] = {
        {"com.kestiv.wrenfield.json.tmp-a1b2", true},
        {"com.kestiv.wrenfield.json.tmp-zzzzzzzzzz", true},
        {"com.kestiv.wrenfield.friends.json.tmp-a1b2", false},  // another file's
        {"com.kestiv.wrenfield.json.tmp-a1b2.tmp-c3", false},   // a temporary of a file of that name
        {"com.kestiv.wrenfield.json.tmp-", false},
        {"com.kestiv.wrenfield.json.bak", false},
        {"notes.json.tmp-a1b2", false},
    };
    for (const auto &f : files) {
        QFile file(config.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left");
    }
    const auto values = [&] {
        QFile f(settings);
        if (!f.open(QIODevice::ReadOnly)) return QJsonObject();
        return QJsonDocument::fromJson(f.readAll()).object().value("values").toObject();
    };
    {
        QFile f(settings);  // a set-up user: the workspace window shows
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"wrenfieldDefaults": 1, "values": {"setupDone": {"bool": true}}})");
    }
    run.start({"--fast"}, "offscreen");
    // The start's first save of the settings comes after the folder was cleaned.
    ASSERT_TRUE(waitFor([&] { return values().contains("morningChecks"); }, 20000)) << "no settings were saved";
    EXPECT_FALSE(values().contains("WrenfieldMainV2"));
    EXPECT_EQ(run.terminate(), 0);
    for (const auto &f : files) EXPECT_EQ(QFileInfo::exists(config.filePath(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(values().contains("WrenfieldMainV2")) << "the workspace's frame, kept at the quit, was not saved";
}

// Flags that would touch the real data stop before anything is read or written.
TEST(ProgramRuns, BadOrHelpFlagsStopBeforeAnythingIsTouched) {
    ProgramRun run;
    ASSERT_TRUE(run.home.isValid());
    struct Case {
        QStringList args;
        int status;
        const char *says;
    };
    const Case cases[] = {
        {{"--sandbox"}, 2, "--sandbox needs a folder"},
        {{"--sandbox", "--fast"}, 2, "--sandbox needs a folder"},
        {{"--help"}, 0, "--sandbox DIR"},
        {{"--help"}, 0, "--test-ding"},
        {{"-h", "--go"}, 0, "--sandbox DIR"},
        {{"--help"}, 0, "--break-demo"},
        // A misspelt flag is named on one line, and nothing starts.
        {{"--fsat", "--go"}, 2, "wrenfield: unknown flag \"--fsat\" (see wrenfield --help)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        OwnProcess p;
        p.process().setProcessChannelMode(QProcess::MergedChannels);
        p.process().setWorkingDirectory(run.home.path());
        p.start(WF_PROGRAM, c.args, run.env("offscreen"));
        ASSERT_TRUE(p.process().waitForFinished(15000));
        EXPECT_EQ(p.process().exitCode(), c.status);
        const QByteArray said = p.process().readAll();
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        if (c.status != 0) EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
        // Nothing made: no data folder, no settings, no folder named after a flag.
        EXPECT_FALSE(QFileInfo::exists(run.home.filePath("data/Wrenfield")));
        EXPECT_FALSE(QFileInfo::exists(run.home.filePath("config/Wrenfield")));
        EXPECT_FALSE(QFileInfo::exists(run.home.filePath("--fast")));
    }
}

}  // namespace

#include "program_run_test.moc"
