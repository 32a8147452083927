// The watch-ding test's alert: it says what will really happen, and it never blocks the
// break screens that may come up while it is open.
#include "app/desktop/spin_demo.h"
#include "screens/overlay.h"
#include "screens/spin_view.h"
#include "tests/desktop/test_servers.h"
#include "tests/screens/screen_fixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(TestDingAlert, SaysWhatWillReallyHappen) {
    const QString line = QStringLiteral("⌚ Your phone dings at 10:01.");
    struct Case {
        bool saved, service;
        QString has, hasNot;
    } cases[] = {
        {true, true, "A desktop notification should appear within about a minute.", "No desktop notification"},
        {true, false,
         "No desktop notification will appear: no notification service runs on this desktop, and none can be "
         "started.",
         "should appear"},
        {false, true, "Nothing will ding: no reminder was saved.", "notification should appear"},
        {false, false, "Nothing will ding: no reminder was saved.", "notification should appear"},
    };
    for (const Case &c : cases) {
        const QString text = testDingText(line, c.saved, c.service);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.startsWith(QStringLiteral("⌚ Your phone should ding at 10:01.")));
        EXPECT_TRUE(text.contains(c.has));
        EXPECT_FALSE(text.contains(c.hasNot));
    }
}

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// A session bus of the test's own, on the shared private configuration: it
// activates only the services of the test's own folder.
struct ServiceBus {
    PrivateBusConfig config;
    OwnProcess daemon;
    QString address;

    // `activatable`: the folder holds a service file for the notification service.
    bool start(bool activatable) {
        const QStringList args = config.daemonArgs();
        if (args.isEmpty()) return false;
        if (activatable && !write(config.servicesDir() + QStringLiteral("/notifications.service"),
                                  "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n"))
            return false;
        daemon.start(QStringLiteral("dbus-daemon"), args);
        address = QString::fromUtf8(daemon.readLine());
        return !address.isEmpty();
    }
    static bool write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};

// A named connection to a bus, closed when it goes.
struct Client {
    QString name;
    QDBusConnection bus;
    Client(const QString &address, const QString &n) : name(n), bus(QDBusConnection::connectToBus(address, n)) {}
    ~Client() { QDBusConnection::disconnectFromBus(name); }
};

}  // namespace

// The alert asks the bus for a service running now and for one it would start: a
// notifier started on demand shows the ding too.
TEST(TestDingAlert, FindsANotificationServiceRunningOrStartedOnDemand) {
    struct Case {
        const char *name;
        bool activatable, running, reachable;
    } cases[] = {
        {"none", false, false, false},
        {"started on demand", true, false, true},
        {"running", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceBus bus;
        ASSERT_TRUE(bus.start(c.activatable)) << "no private bus";
        Client asking(bus.address, QStringLiteral("asker")), owning(bus.address, QStringLiteral("owner"));
        ASSERT_TRUE(asking.bus.isConnected() && owning.bus.isConnected());
        if (c.running) {
            ASSERT_TRUE(owning.bus.registerService(kNotifications));
        }
        EXPECT_EQ(notificationServiceReachable(asking.bus), c.reachable);
    }
    EXPECT_FALSE(notificationServiceReachable(QDBusConnection(QStringLiteral("never connected"))));
}

// While the alert is open the wheel comes up, and its landed card takes a click at once.
TEST(TestDingAlert, TheBreakScreensTakeClicksWhileItIsOpen) {
    ScreenFixture f;
    f.b().setStage(Stage::choosing);
    f.b().setReel(f.b().catalog().activities.mid(0, 3));
    f.b().setAct(f.b().catalog().activities.first());
    f.b().setLandedAt(f.clock.now().addSecs(-5));
    Overlay overlay(*f.app, f.clock, f.opener);
    overlay.show();
    ASSERT_TRUE(overlay.isUp());
    SpinView *wheel = overlay.windows().first()->findChild<SpinView *>();
    ASSERT_NE(wheel, nullptr);

    // Runs from the event loop, so an alert that blocked (a modal loop of its own) is
    // caught too, and then closed so the test goes on.
    bool checked = false, modal = true;
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget() != nullptr;
        const auto start = wheel->regions().rect(QStringLiteral("start"));
        if (start) QTest::mouseClick(wheel, Qt::LeftButton, {}, start->center().toPoint());
        if (QWidget *blocking = QApplication::activeModalWidget()) blocking->close();
        checked = true;
    });
    QPointer<QMessageBox> box = showTestDingAlert(QStringLiteral("⌚ Your phone should ding at 10:01."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked; }));
    EXPECT_FALSE(modal);
    EXPECT_EQ(f.app->calls, QStringList{"goBreak"});
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible()) << "the alert stays open beside the break screens";
    box->close();
    overlay.hide();
}
