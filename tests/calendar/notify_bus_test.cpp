// The desktop ding reaches a notification service on the session bus with the
// freedesktop Notify signature. The bus is a private dbus-daemon of the test,
// which starts none of the notifiers installed on the machine.
#include "platform/notify/dbus_notifier.h"
#include "support/private_bus_config.h"
#include "vdir_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Runs DBusNotifier against a dbus-daemon that is started once for the suite and whose address is
// put into DBUS_SESSION_BUS_ADDRESS before the tests ask for the session bus. A fake service on a
// second connection to that daemon records each Notify call as text. The tests turn the event loop
// until the notifier has no call unanswered, then compare the record or the captured stderr.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;
public slots:
    // Qt finds the slot by its argument types, here susssasa{sv}i on the wire, so the unused
    // parameters have to stay.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout) {
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        received << app + u'|' + summary + u'|' + body;
        // The size after the append serves as the id: 1 for the first call, and never 0.
        return uint(received.size());
    }
};

namespace {

// One private session bus for the test binary (the process keeps its first
// session bus connection).
class DesktopNotifierOnABus : public ::testing::Test {
protected:
    // Without a daemon or its arguments bus_ stays null and SetUp skips the tests; a daemon that
    // doesn't start or prints nothing within 5 s leaves address_ empty, and SetUp fails them.
    static void SetUpTestSuite() {
        testApp();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) return;
        config_ = new PrivateBusConfig;
        const QStringList args = config_->daemonArgs();
        if (args.isEmpty()) return;
        bus_ = new QProcess;
        bus_->start(daemon, args);
        if (!bus_->waitForStarted() || !bus_->waitForReadyRead(5000)) return;
        address_ = QString::fromUtf8(bus_->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    static void TearDownTestSuite() {
        if (bus_) {
            bus_->kill();
            bus_->waitForFinished(2000);
        }
        delete bus_;
        bus_ = nullptr;
        delete config_;
        config_ = nullptr;
    }
    void SetUp() override {
        if (!bus_) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(address_.isEmpty());
    }
    // Runs the event loop until `done` holds (or a generous safety limit passes).
    static void waitFor(const std::function<bool()> &done) {
        // Running out of time isn't reported, so callers check their condition again afterwards.
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    static inline PrivateBusConfig *config_ = nullptr;
    static inline QProcess *bus_ = nullptr;
    static inline QString address_;
};

// Whatever notifier the machine has installed, the bus can start none of it.
TEST_F(DesktopNotifierOnABus, TheBusStartsNothingOfTheMachine) {
    // The bus lists its own name too, so one entry means nothing else can be started.
    const QDBusReply<QStringList> names = QDBusConnection::sessionBus().interface()->activatableServiceNames();
    ASSERT_TRUE(names.isValid());
    EXPECT_EQ(names.value(), QStringList{"org.freedesktop.DBus"});
}

TEST_F(DesktopNotifierOnABus, TheDingArrivesAsANotification) {
    FakeNotificationService service;
    // A connection of its own makes the service a separate peer, reached through the daemon.
    QDBusConnection serviceBus = QDBusConnection::connectToBus(address_, "notification-service");
    ASSERT_TRUE(serviceBus.isConnected());
    ASSERT_TRUE(serviceBus.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));

    DBusNotifier notifier;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(notifier.notify("☕ Back to the computer", "Wrenfield"));
    // The service has the call before the notifier has its reply; waiting for both lets a late
    // error still land in the captured stderr.
    waitFor([&] { return !service.received.isEmpty() && notifier.unanswered() == 0; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(service.received, QStringList({"Wrenfield|☕ Back to the computer|Wrenfield"}));
    // The name is given up so that the next test finds no service.
    serviceBus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("notification-service");
}

TEST_F(DesktopNotifierOnABus, WithoutANotificationServiceThatIsSaidOnce) {
    DBusNotifier notifier;
    testing::internal::CaptureStderr();
    notifier.notify("☕ Back to the computer", "Wrenfield");
    // A second failing call shows that the message isn't repeated.
    notifier.notify("🚶 Walk", "Wrenfield");
    waitFor([&] { return notifier.unanswered() == 0; });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(notifier.unanswered(), 0);
    EXPECT_EQ(err,
              "wrenfield: no desktop ding: there is no notification service on the session D-Bus (reminders "
              "are still written to the calendar folder)\n");
}

}  // namespace

#include "notify_bus_test.moc"
