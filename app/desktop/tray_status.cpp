#include "app/desktop/tray_status.h"

#include "app/desktop/status_menu.h"
#include "model/brain.h"
#include "platform/badge/launcher_badge.h"
#include "platform/tray/tray_status_item.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

TrayStatus::TrayStatus(Brain &brain, TrayStatusItem &tray, LauncherBadge &badge)
    : brain_(brain), tray_(tray), badge_(badge) {}

void TrayStatus::attach(std::function<StatusBanner()> banner, StatusMenu *menu) {
    banner_ = std::move(banner);
    menu_ = menu;
}

StatusInputs TrayStatus::inputsFrom(const Brain &b, const StatusBanner &banner) {
    StatusInputs in;
    in.now = b.now();
    in.stage = b.stage();
    in.mode = b.workModeEnum();
    in.endAt = b.endAt();
    in.remaining = b.remaining();
    if (b.act()) in.actEmoji = b.act()->emoji;
    in.snoozed = b.snoozed();
    in.awayUntil = b.awayUntil();
    in.dayOffReason = b.dayOffReason();
    in.warningLeft = b.microwaveWarningLeft();
    in.agentStatus = b.agentState().status;
    in.runwayMinutes = b.agentState().estimatedRunwayMinutes;
    // The day lock and the morning flag matter only to a ready day; the lock
    // walks the history, so it is not asked for on every tick of a block.
    if (in.stage == Stage::workReady) {
        in.morningDone = b.morningDone();
        in.lock = b.lock();
    }
    in.flashUntil = banner.flashUntil;
    in.blocked = banner.blocked;
    in.blockedUntil = banner.blockedUntil;
    return in;
}

void TrayStatus::install() {
    if (installed_) return;
    installed_ = true;
    QMenu *menu = tray_.menu();
    if (menu_) {
        menu_->install(*menu);
        QObject::connect(&tray_, &TrayStatusItem::menuAboutToShow, menu, [this] { menu_->opening(); });
    }
    // A click on the icon opens the same menu (the usual tray behaviour).
    QObject::connect(&tray_, &TrayStatusItem::activated, menu, [menu] { menu->popup(QCursor::pos()); });
    // A save that fails, or works again, shows at once.
    QObject::connect(&brain_, &Brain::saveTroubleChanged, &tray_, [this] { render(); });
}

void TrayStatus::render() {
    const StatusText text = statusText(inputsFrom(brain_, banner_ ? banner_() : StatusBanner{}));
    tray_.setTitle(text.title);
    // The title alone is the tooltip (set with it), unless a file can't be saved.
    const QString trouble = brain_.saveTrouble();
    const QString tooltip = trouble.isEmpty() ? text.title : text.title + QLatin1Char('\n') + trouble;
    if (tray_.icon() && tooltip != tooltip_) tray_.icon()->setToolTip(tooltip);
    tooltip_ = tooltip;
    badge_.setBadge(text.badge.value_or(QString()));
    // A closed menu is kept current only where the host may open it unannounced.
    if (menu_ && tray_.menuMayOpenUnannounced()) menu_->refresh();
}
