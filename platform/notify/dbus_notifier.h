#pragma once

#include "platform/notify/notifier.h"

// Notifications through org.freedesktop.Notifications on the session bus.
// Without a session bus (or without a notification service on it) nothing is
// shown and that is said once on stderr.
class DBusNotifier final : public Notifier {
public:
    explicit DBusNotifier(QString appName = QStringLiteral("Wrenfield"));
    bool notify(const QString& title, const QString& body) override;

private:
    void sayOnce(const QString& why);
    QString appName_;
    bool said_ = false;
};
