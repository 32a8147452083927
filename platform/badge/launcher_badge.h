#pragma once

#include "platform/badge/badge_signal.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The Dock badge on Linux: the launcher-entry D-Bus signal that Plasma's task
// manager and the common docks show on the program's launcher, keyed by its
// desktop file. The signal goes out only when what it shows changes, and the
// current state answers a dock that asks after a restart.
class LauncherBadge : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.Unity.LauncherEntry")
public:
    static constexpr const char *kObjectPath = "/com/canonical/unity/launcherentry/wrenfield";

    explicit LauncherBadge(const QString &desktopFileId = QStringLiteral("wrenfield.desktop"),
                           QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // The badge text of the status render; empty means no badge.
    void setBadge(const QString &text);
    QString badge() const { return text_; }

public slots:
    // Asked by a dock that (re)starts: the app URI and the current properties.
    QString Query(QVariantMap &properties);

private:
    QDBusConnection bus_;
    QString appUri_;
    QString text_;
    BadgeSignal shown_;
};
