// The real program, started as a user would start it, on an X server and a
// session bus of the test's own: the tray item and the launcher badge reach
// the bus, "--go" runs a block into the wheel, and a signal ends it cleanly.

#include "desktop/test_servers.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

namespace {

template <class Pred>
bool waitFor(Pred p, int ms) {
    QElapsedTimer t;
    t.start();
    while (!p() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return p();
}

// A tray host of our own: the status-notifier watcher every SNI tray runs.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocol)
public:
    bool hostRegistered() const { return true; }
    QStringList items() const { return items_; }
    int protocol() const { return 0; }
    QStringList items_;
public slots:
    void RegisterStatusNotifierItem(const QString& service) { items_ << service; }
    void RegisterStatusNotifierHost(const QString&) {}
};

class BadgeListener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> updates;
public slots:
    void onUpdate(const QString&, const QVariantMap& props) { updates << props; }
};

// One run of the program with its own home, settings, app folder, X and bus.
struct ProgramRun {
    QTemporaryDir home;
    PrivateX x;
    PrivateBus bus;
    OwnProcess program;

    QString sandbox() const { return home.filePath("sandbox"); }
    QString suiteFile() const { return home.filePath("config/Wrenfield/com.kestiv.wrenfield.sandbox.json"); }

    bool startServers() { return home.isValid() && x.start() && bus.start(); }

    // Settings as the program stores them: {"values": {key: {type: value}}}.
    void seed(const QJsonObject& values) {
        QDir().mkpath(home.filePath("config/Wrenfield"));
        QFile f(suiteFile());
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(QJsonObject{{"values", values}, {"wrenfieldDefaults", 1}}).toJson());
    }

    QProcessEnvironment env(const QString& platform) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home.path());
        e.insert("XDG_CONFIG_HOME", home.filePath("config"));
        e.insert("XDG_DATA_HOME", home.filePath("data"));
        e.insert("XDG_CACHE_HOME", home.filePath("cache"));
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        e.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        e.insert("DISPLAY", x.display());
        e.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        e.insert("QT_QPA_PLATFORM", platform);
        e.remove("WAYLAND_DISPLAY");
        return e;
    }

    void start(const QStringList& args, const QString& platform = "xcb") {
        program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(WF_PROGRAM, args, env(platform));
    }

    QString storedStage() const {
        QFile f(suiteFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QJsonObject v = QJsonDocument::fromJson(f.readAll()).object().value("values").toObject();
        return v.value("stage").toObject().value("string").toString();
    }

    // Ends the program as logout does and returns its exit status (-1: it hung).
    int terminate() {
        QProcess& p = program.process();
        if (p.state() == QProcess::NotRunning)
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(8000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

QString trayToolTip(QDBusConnection& c, const QString& service) {
    auto m = QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
    m << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage r = c.call(m, QDBus::Block, 3000);
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
        return {};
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
    ProgramRun run;
    ASSERT_TRUE(run.startServers());
    auto c = QDBusConnection::connectToBus(run.bus.address(), "run-test");
    FakeWatcher watcher;
    ASSERT_TRUE(c.registerObject("/StatusNotifierWatcher", &watcher,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(c.registerService("org.kde.StatusNotifierWatcher"));
    BadgeListener badge;
    c.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &badge,
              SLOT(onUpdate(QString, QVariantMap)));

    // A set-up user in classic mode, morning done, blocks of one program minute.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    run.seed({{"workMode", QJsonObject{{"string", "classic"}}},
              {"setupDone", QJsonObject{{"bool", true}}},
              {"morningDay", QJsonObject{{"string", today}}},
              {"weekendsOff", QJsonObject{{"bool", false}}},
              {"eveningLock", QJsonObject{{"bool", false}}},
              {"work", QJsonObject{{"int", 1}}}});
    run.start({"--sandbox", run.sandbox(), "--fast", "--go"});

    // The tray item registers with the host and shows the running block.
    ASSERT_TRUE(waitFor([&] { return !watcher.items_.isEmpty(); }, 10000)) << "no tray item registered";
    // The one-second block ends in the wheel.
    ASSERT_TRUE(waitFor([&] { return run.storedStage() == "choosing"; }, 15000))
        << "stage stayed " << run.storedStage().toStdString();
    ASSERT_TRUE(waitFor([&] { return trayToolTip(c, watcher.items_.first()) == QStringLiteral("🎡"); }, 5000))
        << "tray tooltip: " << trayToolTip(c, watcher.items_.first()).toStdString();
    // The badge showed the block's countdown (a count) at some point.
    bool counted = false;
    for (const QVariantMap& u : badge.updates)
        counted = counted || u.value("count-visible").toBool();
    EXPECT_TRUE(counted) << badge.updates.size() << " badge updates";

    EXPECT_EQ(run.terminate(), 0) << "the program did not end cleanly on SIGTERM";
    QDBusConnection::disconnectFromBus("run-test");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "program_run_test.moc"
