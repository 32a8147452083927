#pragma once

#include "platform/tray/tray_glyph.h"

#include <QObject>
#include <QString>

class QDBusConnection;
class QMenu;
class QSystemTrayIcon;

// The program's status item in the system tray. The icon shows the title's
// leading symbol and countdown minutes; the whole title is the tooltip. Both
// are touched only when they change, so a redraw twice a second costs nothing
// while the text stands still. Without a tray host (plain GNOME, a bare X
// server) the program goes on without it (TrayHostNotice says so).
class TrayStatusItem : public QObject {
    Q_OBJECT
public:
    explicit TrayStatusItem(QObject *parent = nullptr);
    ~TrayStatusItem() override;

    void setTitle(const QString &title);
    QString title() const { return title_; }
    TrayGlyph glyph() const { return glyph_; }
    // How many times the icon was painted (it changes far less than the title).
    int iconPaints() const { return iconPaints_; }

    // The menu shown on the tray icon; the owner fills it.
    QMenu *menu() const { return menu_; }
    // Whether the tray host may show the menu without announcing it. Where the
    // program shows the menu itself (an XEmbed tray) it is always announced by
    // menuAboutToShow; a host that reads the menu over D-Bus (a
    // StatusNotifierItem host) may skip that, so a closed menu is kept current.
    bool menuMayOpenUnannounced() const { return menuMayOpenUnannounced_; }
    void setMenuMayOpenUnannounced(bool may) { menuMayOpenUnannounced_ = may; }
    // True where Qt hands the icon and its menu to a D-Bus tray host: a
    // StatusNotifierWatcher is registered on `bus`.
    static bool hostReadsMenuOverDBus(const QDBusConnection &bus);
    QSystemTrayIcon *icon() const { return icon_; }

    // Whether a tray host shows the icon now: the StatusNotifierItem host it
    // went to (a watcher ran when it was made, so Qt gave it to one), or else
    // an XEmbed tray, which Qt then looks for on the X server alone. (Qt's own
    // answer for a D-Bus icon asks the watcher itself, and waits on it.)
    bool hostShows() const;

signals:
    // The icon was clicked (not the menu).
    void activated();
    // The menu is about to open (rebuild it here).
    void menuAboutToShow();

private:
    QSystemTrayIcon *icon_ = nullptr;
    QMenu *menu_ = nullptr;
    QString title_;
    TrayGlyph glyph_;
    int iconPaints_ = 0;
    bool overDBus_ = false;  // a StatusNotifierWatcher ran when the icon was made
    bool menuMayOpenUnannounced_ = true;
};
