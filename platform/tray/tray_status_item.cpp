/*
 * Owns the tray icon and its menu and passes their signals on. setTitle is the one path by which
 * the icon changes, and the check for a D-Bus tray host is made once, at construction, and kept
 * for hostShows.
 */
#include "platform/tray/tray_status_item.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

TrayStatusItem::TrayStatusItem(QObject *parent) : QObject(parent) {
    menu_ = new QMenu();
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &TrayStatusItem::menuAboutToShow);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) emit activated();
    });
    overDBus_ = hostReadsMenuOverDBus(QDBusConnection::sessionBus());
    menuMayOpenUnannounced_ = overDBus_;
    // The glyph starts empty, so this first title paints an icon before show() needs one.
    setTitle(QStringLiteral("🍅 Go"));
    icon_->show();
}

TrayStatusItem::~TrayStatusItem() {
    // The menu has no parent and is deleted here, while the icon, a child object, goes later; it
    // must let go of the menu first.
    icon_->setContextMenu(nullptr);
    delete menu_;
}

bool TrayStatusItem::hostReadsMenuOverDBus(const QDBusConnection &bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

bool TrayStatusItem::hostShows() const { return overDBus_ || QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayStatusItem::setTitle(const QString &title) {
    if (title == title_) return;
    title_ = title;
    icon_->setToolTip(title);
    const TrayGlyph g = trayGlyphFor(title);
    // From "🍅 12:05" to "🍅 12:04" the tooltip changes but the figure stays 13, so nothing is
    // painted.
    if (g == glyph_) return;
    glyph_ = g;
    QIcon icon;
    for (int size : {22, 32, 64}) icon.addPixmap(QPixmap::fromImage(paintTrayGlyph(g, size)));
    icon_->setIcon(icon);
    ++iconPaints_;
}
