#include "platform/opener/desktop_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

bool DesktopOpener::handToDesktop(const QUrl &url) { return QDesktopServices::openUrl(url); }

bool DesktopOpener::startDetached(const LaunchCommand &c) {
    return QProcess::startDetached(c.program, c.arguments, c.workingDirectory);
}

DesktopOpener::DesktopOpener() : DesktopOpener(Neighbours{}) {}

DesktopOpener::DesktopOpener(Neighbours n) : n_(std::move(n)) {}

bool DesktopOpener::open(const QUrl &url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return n_.desktop(url);
    const DefaultApps apps(n_.folders);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (apps.entryFor(QStringList{type.name()} + type.aliases())) return n_.desktop(url);
    const QString text = QStringLiteral("text/plain");
    const std::optional<QString> editor = type.inherits(text) ? apps.entryFor(text) : std::nullopt;
    const std::optional<LaunchCommand> command = editor ? launchCommand(*editor, path) : std::nullopt;
    return command && n_.start(*command);
}
