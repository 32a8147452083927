#include "platform/opener/desktop_opener.h"

#include "platform/opener/desktop_apps.h"

#include <QDesktopServices>
#include <QFileInfo>

bool DesktopOpener::handToDesktop(const QUrl &url) { return QDesktopServices::openUrl(url); }

DesktopOpener::DesktopOpener() : DesktopOpener(Neighbours{}) {}

DesktopOpener::DesktopOpener(Neighbours n) : n_(std::move(n)) {}

bool DesktopOpener::open(const QUrl &url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return n_.desktop(url);
    return DesktopApps::open(path);
}
