#pragma once

#include "app/desktop/status_menu_model.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AppActions;
class Brain;
class CalendarBridge;
class FocusGuardControls;
class LoginItem;
class QMenu;
class StatusMenuSetters;

// The status item's menu on a QMenu: reads the state once, builds the entries
// (status_menu_model.h) and puts them into the menu each time it is about to
// open. Some tray hosts never say when they open it, so refresh() (called on
// every redraw of the status item) refills a closed menu whose entries changed.
class StatusMenu {
public:
    struct Parts {
        const Brain &brain;
        AppActions &actions;
        CalendarBridge &ding;
        const LoginItem &login;
        StatusMenuSetters &setters;
        FocusGuardControls *guard = nullptr;  // none: shown as not available here
        std::function<void()> testDing;       // the controller's reminder ding test
    };
    explicit StatusMenu(Parts parts);
    ~StatusMenu();

    // Takes over `menu`: fills it now; it is closed again when it hides.
    void install(QMenu &menu);
    // The menu is about to open: fills it afresh.
    void opening();
    // Refills the installed menu when it is closed and its entries changed.
    // The state is read again at a change of stage or work mode, else at most
    // every kRereadMs of the model's clock.
    void refresh();
    static constexpr qint64 kRereadMs = 5000;

    // The state as the menu shows it now.
    StatusMenuState snapshot() const;
    QList<MenuEntry> entries() const { return statusMenu(snapshot()); }
    // Empties `menu` (and its submenus) and fills it with `entries`.
    void fill(QMenu &menu, const QList<MenuEntry> &entries);
    // What choosing an entry does; `ticked` is the tick it had when chosen.
    void run(MenuAction action, const QVariant &data, bool ticked);

private:
    void fillInstalled();

    Parts p_;
    QPointer<QMenu> menu_;
    bool open_ = false;
    bool running_ = false;
    QList<MenuEntry> shown_;
    QDateTime readAt_;  // when refresh() last read the state
    Stage readStage_ = Stage::workReady;
    WorkMode readMode_ = WorkMode::elastic;
    QObject context_;  // the connections' context: they end with this object
};
