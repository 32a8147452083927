#pragma once

#include "brief/setup/login_item.h"

#include <QString>

// The login item as a freedesktop autostart entry:
// "$XDG_CONFIG_HOME/autostart/wrenfield.desktop" (~/.config when unset). An
// entry there that is not "Hidden=true" counts as enabled.
class XdgLoginItem final : public LoginItem {
public:
    // `exec`: the program to start (its absolute path).
    explicit XdgLoginItem(QString exec);

    bool enabled() const override;
    bool enable() override;

    static QString entryPath();

private:
    QString exec_;
};
