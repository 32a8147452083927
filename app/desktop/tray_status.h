#pragma once

#include "app/desktop/status_text.h"
#include "ports/status_item.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class Brain;
class LauncherBadge;
class StatusMenu;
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
// entry. The tray menu is the status menu (status_menu.h). While a file can't
// be saved, the tooltip says so on a second line.
class TrayStatus final : public StatusItem {
public:
    TrayStatus(Brain &brain, TrayStatusItem &tray, LauncherBadge &badge);
    // Where the banner comes from, and the menu the tray shows (none: an empty
    // menu); set before install() (the controller is made after its status item).
    void attach(std::function<StatusBanner()> banner, StatusMenu *menu);

    void install() override;
    void render() override;

    // The inputs of one redraw, read from the day model and the banner.
    static StatusInputs inputsFrom(const Brain &b, const StatusBanner &banner);

private:
    Brain &brain_;
    StatusMenu *menu_ = nullptr;
    std::function<StatusBanner()> banner_;
    TrayStatusItem &tray_;
    LauncherBadge &badge_;
    bool installed_ = false;
    QString tooltip_;  // as last set with the save line
};
