/*
 * Sends a desktop notification over the session bus and returns without waiting for the reply.
 * notify() reports only failures known at once; later ones reach a watcher's callback. The
 * notifier and each pending callback share ownership of one Shared object, so a reply can still be
 * counted after the notifier is gone.
 */
#include "platform/notify/dbus_notifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>
#include <cstdio>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");

// What the user is told of a call that failed, whether it failed at once or later.
QString reasonFor(const QDBusError &error) {
    if (error.type() == QDBusError::ServiceUnknown)
        return QStringLiteral("there is no notification service on the session D-Bus (reminders are still "
                              "written to the calendar folder)");
    return error.message();
}
}  // namespace

struct DBusNotifier::Shared {
    bool said = false;
    int unanswered = 0;

    // Only the first reason is printed for each notifier; a later failure stays silent even if its
    // cause differs.
    void sayOnce(const QString &why) {
        if (said) return;
        said = true;
        std::fprintf(stderr, "wrenfield: no desktop ding: %s\n", qPrintable(why));
    }
};

DBusNotifier::DBusNotifier(QString appName) : appName_(std::move(appName)), shared_(std::make_shared<Shared>()) {}

DBusNotifier::~DBusNotifier() = default;

int DBusNotifier::unanswered() const { return shared_->unanswered; }

bool DBusNotifier::notify(const QString &title, const QString &body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        shared_->sayOnce(
            QStringLiteral("there is no session D-Bus (reminders are still written to the calendar folder)"));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                       kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // The C++ type sets the D-Bus type, and urgency has to travel as a byte; a plain 1 would go as
    // a 32-bit integer. The casts in the argument list below serve the same end.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    call << appName_ << uint(0) << QStringLiteral("appointment-soon") << title << body << QStringList() << hints
         << int(-1);
    // Sent without waiting: the desktop may take its time, the program mustn't. The bus's own thread
    // may have the answer already.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // A call that has already failed is dropped here, before it is counted as unanswered.
    if (watcher->isFinished() && watcher->isError()) {
        shared_->sayOnce(reasonFor(watcher->error()));
        delete watcher;
        return false;
    }
    ++shared_->unanswered;
    // finished is delivered from the event loop even if the reply is already in, so connecting
    // after the check above misses nothing. Replies and errors both lower the count.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [shared = shared_](QDBusPendingCallWatcher *w) {
                         --shared->unanswered;
                         if (w->isError()) shared->sayOnce(reasonFor(w->error()));
                         w->deleteLater();
                     });
    // True means the call went out without failing at once, not that anything was shown.
    return true;
}
