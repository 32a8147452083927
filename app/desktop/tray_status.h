#pragma once

#include "app/desktop/status_text.h"
#include "app/neighbours/status_item.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class AppActions;
class Brain;
class LauncherBadge;
class QMenu;
class TrayStatusItem;

// What the controller itself keeps that the status title shows: the classic
// wrap-up flash and the focus guard's banner.
struct StatusBanner {
    std::optional<QDateTime> flashUntil;
    QString blocked;
    std::optional<QDateTime> blockedUntil;
};

// The status item on Linux: the title goes to the tray icon (symbol and
// minutes painted, the whole title as tooltip), the badge to the launcher
// entry. The tray menu holds the day's main actions and Quit.
class TrayStatus final : public StatusItem {
public:
    TrayStatus(Brain &brain, TrayStatusItem &tray, LauncherBadge &badge);
    // The controller whose actions the menu sends, and where the banner comes
    // from; set before install() (the controller is made after its status item).
    void attach(AppActions &actions, std::function<StatusBanner()> banner);

    void install() override;
    void render() override;

    // The inputs of one redraw, read from the day model and the banner.
    static StatusInputs inputsFrom(const Brain &b, const StatusBanner &banner);
    // Refills the menu from the current state (also on every opening).
    void fillMenu(QMenu &menu);

private:
    Brain &brain_;
    AppActions *actions_ = nullptr;
    std::function<StatusBanner()> banner_;
    TrayStatusItem &tray_;
    LauncherBadge &badge_;
    bool installed_ = false;
};
