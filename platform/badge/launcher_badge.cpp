/*
 * Reduces badge text to a count, broadcasts it as an Update signal on the bus, and keeps it so
 * that Query() can return the same state.
 */
#include "platform/badge/launcher_badge.h"

#include <QDBusMessage>

LauncherBadge::LauncherBadge(const QString &desktopFileId, QDBusConnection bus, QObject *parent)
    : QObject(parent), bus_(bus), appUri_(QStringLiteral("application://") + desktopFileId) {
    if (bus_.isConnected())
        bus_.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAllSlots);
}

void LauncherBadge::setBadge(const QString &text) {
    // What the dock shows follows from the text alone: the same text changes nothing.
    if (text == text_) return;
    text_ = text;
    const BadgeSignal s = badgeSignalFor(text);
    // A countdown going from "24:10" to "24:09" stores the new text but stops here, as both round
    // up to 25.
    if (s == shown_) return;
    shown_ = s;
    if (!bus_.isConnected()) return;
    auto msg =
        QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                   QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    msg << appUri_ << launcherEntryProperties(s);
    bus_.send(msg);
}

// QtDBus sends the non-const reference back as a second reply value, after the URI, matching the
// order of Update's arguments.
QString LauncherBadge::Query(QVariantMap &properties) {
    properties = launcherEntryProperties(shown_);
    return appUri_;
}
