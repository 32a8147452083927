/*
 * Keeps the login state solely in the desktop entry on disk: enable() writes it, enabled() reads
 * it back, and both find it through entryPath().
 */
#include "brief/setup/xdg_login_item.h"

#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

XdgLoginItem::XdgLoginItem(QString exec) : exec_(std::move(exec)) {}

QString XdgLoginItem::entryPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value counts as unset, as the XDG base directory specification asks.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/wrenfield.desktop");
}

bool XdgLoginItem::enabled() const {
    const auto bytes = SafeFiles::readAll(entryPath());
    if (!bytes) return false;
    for (const QByteArray &line : bytes->split('\n'))
        if (line.trimmed() == "Hidden=true") return false;
    return true;
}

bool XdgLoginItem::enable() {
    const QString path = entryPath();
    // The autostart folder may not exist yet; mkpath also succeeds when it is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QString exec = exec_;
    // Backslashes go first, or those added before quotes would be doubled: `a"b` becomes `a\"b`.
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Wrenfield\n"
                              "Exec=\"%1\"\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(exec);
    return SafeFiles::writeAtomic(path, entry.toUtf8());
}
