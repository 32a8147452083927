#include "platform/notify/dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <cstdio>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
}

DBusNotifier::DBusNotifier(QString appName) : appName_(std::move(appName)) {}

void DBusNotifier::sayOnce(const QString& why)
{
    if (said_)
        return;
    said_ = true;
    std::fprintf(stderr, "wrenfield: no desktop ding: %s\n", qPrintable(why));
}

bool DBusNotifier::notify(const QString& title, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        sayOnce(QStringLiteral("there is no session D-Bus (reminders are still written to the calendar folder)"));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                       kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    call << appName_ << uint(0) << QStringLiteral("appointment-soon") << title << body << QStringList() << hints
         << int(-1);
    // Sent without waiting: the desktop may take its time, the program mustn't.
    if (!bus.send(call)) {
        sayOnce(bus.lastError().message());
        return false;
    }
    return true;
}
