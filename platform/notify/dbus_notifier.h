#pragma once

#include "platform/notify/notifier.h"

#include <memory>

// Notifications through org.freedesktop.Notifications on the session bus.
// Without a session bus, or without a notification service on it, nothing is
// shown and that is said once on stderr. Calls are sent without waiting; the
// answer (or the bus's error) arrives later through the event loop.
class DBusNotifier final : public Notifier {
public:
    explicit DBusNotifier(QString appName = QStringLiteral("Wrenfield"));
    ~DBusNotifier() override;
    bool notify(const QString &title, const QString &body) override;

    // Notifications sent whose answer hasn't arrived yet.
    int unanswered() const;

private:
    struct Shared;  // outlives the notifier while answers are on their way
    QString appName_;
    std::shared_ptr<Shared> shared_;
};
