#include "app/desktop/tray_status.h"

#include "app/app_actions.h"
#include "model/brain.h"
#include "platform/badge/launcher_badge.h"
#include "platform/tray/tray_status_item.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

TrayStatus::TrayStatus(Brain &brain, TrayStatusItem &tray, LauncherBadge &badge)
    : brain_(brain), tray_(tray), badge_(badge) {}

void TrayStatus::attach(AppActions &actions, std::function<StatusBanner()> banner) {
    actions_ = &actions;
    banner_ = std::move(banner);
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
    QObject::connect(&tray_, &TrayStatusItem::menuAboutToShow, menu, [this, menu] { fillMenu(*menu); });
    // A click on the icon opens the same menu (the usual tray behaviour).
    QObject::connect(&tray_, &TrayStatusItem::activated, menu, [menu] { menu->popup(QCursor::pos()); });
    fillMenu(*menu);
}

void TrayStatus::render() {
    const StatusText text = statusText(inputsFrom(brain_, banner_ ? banner_() : StatusBanner{}));
    tray_.setTitle(text.title);
    badge_.setBadge(text.badge.value_or(QString()));
}

void TrayStatus::fillMenu(QMenu &menu) {
    menu.clear();
    if (!actions_) return;
    const Stage st = brain_.stage();

    // The stage's own action.
    switch (st) {
        case Stage::workReady: {
            // Elastic mode after the morning check-in: the agents start blocks.
            const bool agentsStart = brain_.isElastic() && brain_.morningDone() && !brain_.lock();
            if (!agentsStart) menu.addAction(QStringLiteral("Go (Start Work)"), [this] { actions_->startWork(); });
            break;
        }
        case Stage::working:
            menu.addAction(QStringLiteral("Pause"), [this] { actions_->pauseWork(); });
            break;
        case Stage::workPaused:
            menu.addAction(QStringLiteral("Resume"), [this] { actions_->startWork(); });
            break;
        case Stage::morning:
            menu.addAction(QStringLiteral("Show Morning Screen"), [this] { actions_->showOverlay(); });
            break;
        default:
            menu.addAction(QStringLiteral("Show Break Screen"), [this] { actions_->showOverlay(); });
            break;
    }
    QAction *now = menu.addAction(QStringLiteral("Take Break Now"), [this] { actions_->breakNow(); });
    now->setEnabled(st == Stage::workReady || st == Stage::working || st == Stage::workPaused);
    menu.addAction(QStringLiteral("Reset"), [this] { actions_->reset(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit Wrenfield"), [] { QCoreApplication::quit(); });
}
