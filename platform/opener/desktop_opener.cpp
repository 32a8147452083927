#include "platform/opener/desktop_opener.h"

#include <QDesktopServices>

bool DesktopOpener::open(const QUrl &url) { return QDesktopServices::openUrl(url); }
