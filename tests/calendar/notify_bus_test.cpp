// The desktop ding reaches a notification service on the session bus with the
// freedesktop Notify signature. The bus is a private dbus-daemon of the test.
#include "platform/notify/dbus_notifier.h"
#include "vdir_fixture.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received;
public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        received << app + u'|' + summary + u'|' + body;
        return uint(received.size());
    }
};

namespace {

TEST(DesktopNotifierOnABus, TheDingArrivesAsANotification)
{
    testApp();
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    {
        FakeNotificationService service;
        QDBusConnection serviceBus = QDBusConnection::connectToBus(address, "notification-service");
        ASSERT_TRUE(serviceBus.isConnected());
        ASSERT_TRUE(serviceBus.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/Notifications", &service,
                                              QDBusConnection::ExportAllSlots));

        DBusNotifier notifier;
        EXPECT_TRUE(notifier.notify("☕ Back to the computer", "Wrenfield"));
        QElapsedTimer waited;
        waited.start();
        while (service.received.isEmpty() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(service.received, QStringList({"Wrenfield|☕ Back to the computer|Wrenfield"}));
        QDBusConnection::disconnectFromBus("notification-service");
    }
    bus.kill();
    bus.waitForFinished(2000);
}

} // namespace

#include "notify_bus_test.moc"
