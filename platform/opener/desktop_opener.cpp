/*
 * Sends existing regular local files to the application launcher, which reports later; links,
 * folders and missing paths go to the desktop handler, whose answer reaches the caller before open
 * returns.
 */
#include "platform/opener/desktop_opener.h"

#include <QDesktopServices>
#include <QFileInfo>

bool DesktopOpener::handToDesktop(const QUrl &url) { return QDesktopServices::openUrl(url); }

DesktopOpener::DesktopOpener() : DesktopOpener(Neighbours{}) {}

// n_ must stay declared before apps_, whose initializer reads it.
DesktopOpener::DesktopOpener(Neighbours n) : n_(std::move(n)), apps_(n_.answerWithinMs) {}

void DesktopOpener::open(const QUrl &url, Outcome done) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        const bool handed = n_.desktop(url);
        if (done) done(handed ? Opened::yes : Opened::no);
        return;
    }
    apps_.open(path, std::move(done));
}
