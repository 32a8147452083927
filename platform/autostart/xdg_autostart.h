#pragma once

#include "platform/autostart/login_item.h"

#include <QString>

// The start at login as the desktops do it: an entry in the user's XDG
// autostart folder, "$XDG_CONFIG_HOME/autostart/wrenfield.desktop". It counts
// as enabled while the file exists without "Hidden=true" or
// "X-GNOME-Autostart-enabled=false". Enabling writes the entry atomically
// (replacing one the desktop marked off); disabling removes it.
class XdgAutostart final : public LoginItem {
public:
    // `program`: the executable the entry starts.
    explicit XdgAutostart(QString program);

    bool enabled() const override;
    bool setEnabled(bool on) override;

    // Where the entry lives (read from the environment at each call).
    static QString entryPath();
    // The entry's text for `program`.
    static QByteArray entryFor(const QString &program);

private:
    QString program_;
};
