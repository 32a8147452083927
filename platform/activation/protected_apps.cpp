/*
 * Tests an application id against a fixed list, in full or by prefix. The id is lower-cased first
 * but the entries are not, so a new entry must be written in lower case.
 */
#include "platform/activation/protected_apps.h"

const QStringList &protectedApps() {
    static const QStringList apps = {
        // Desktop shells and panels.
        QStringLiteral("gnome-shell"),
        QStringLiteral("plasmashell"),
        QStringLiteral("xfce4-panel"),
        QStringLiteral("xfdesktop"),
        QStringLiteral("mate-panel"),
        QStringLiteral("cinnamon"),
        QStringLiteral("budgie-panel"),
        QStringLiteral("lxpanel"),
        QStringLiteral("lxqt-panel"),
        QStringLiteral("polybar"),
        QStringLiteral("tint2"),
        // Screen lockers.
        QStringLiteral("gnome-screensaver"),
        QStringLiteral("xscreensaver"),
        QStringLiteral("light-locker"),
        QStringLiteral("i3lock"),
        QStringLiteral("xsecurelock"),
        QStringLiteral("kscreenlocker_greet"),
        QStringLiteral("cinnamon-screensaver"),
        QStringLiteral("mate-screensaver"),
        QStringLiteral("xfce4-screensaver"),
        // Password prompts.
        QStringLiteral("polkit-*"),
        QStringLiteral("lxpolkit"),
        QStringLiteral("mate-polkit"),
        QStringLiteral("gcr-prompter"),
        QStringLiteral("pinentry*"),
        QStringLiteral("ssh-askpass*"),
        QStringLiteral("ksshaskpass"),
        QStringLiteral("x11-ssh-askpass"),
    };
    return apps;
}

bool isProtectedApp(const QString &id) {
    const QString lower = id.toLower();
    for (const QString &p : protectedApps()) {
        // "pinentry*" loses its star and matches "pinentry-gtk-2", while "lxpolkit" matches only
        // itself. The hyphen in "polkit-*" is part of the prefix, so plain "polkit" doesn't match.
        // An empty id matches nothing.
        if (p.endsWith(QLatin1Char('*')) ? lower.startsWith(QStringView(p).chopped(1)) : lower == p) return true;
    }
    return false;
}
