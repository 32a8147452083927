#include "platform/tray/tray_status_item.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

TrayStatusItem::TrayStatusItem(QObject *parent) : QObject(parent) {
    menu_ = new QMenu();
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &TrayStatusItem::menuAboutToShow);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) emit activated();
    });
    menuMayOpenUnannounced_ = hostReadsMenuOverDBus(QDBusConnection::sessionBus());
    setTitle(QStringLiteral("🍅 Go"));
    if (!QSystemTrayIcon::isSystemTrayAvailable()) std::fprintf(stderr, "%s\n", qPrintable(noTrayNotice()));
    icon_->show();
}

TrayStatusItem::~TrayStatusItem() {
    icon_->setContextMenu(nullptr);
    delete menu_;
}

QString TrayStatusItem::noTrayNotice() {
    return QStringLiteral(
        "wrenfield: this desktop shows no tray icons, so the status item is hidden; "
        "Wrenfield keeps running: open it again from the app launcher to reach its window "
        "(on GNOME the AppIndicator extension adds a tray).");
}

bool TrayStatusItem::hostReadsMenuOverDBus(const QDBusConnection &bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

void TrayStatusItem::setTitle(const QString &title) {
    if (title == title_) return;
    title_ = title;
    icon_->setToolTip(title);
    const TrayGlyph g = trayGlyphFor(title);
    if (g == glyph_) return;
    glyph_ = g;
    QIcon icon;
    for (int size : {22, 32, 64}) icon.addPixmap(QPixmap::fromImage(paintTrayGlyph(g, size)));
    icon_->setIcon(icon);
    ++iconPaints_;
}
