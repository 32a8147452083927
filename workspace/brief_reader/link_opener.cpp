/*
 * Passes the address to Qt's desktop services, without reporting success back.
 */
#include "workspace/brief_reader/link_opener.h"

#include <QDesktopServices>

void DesktopLinkOpener::open(const QUrl &url) { QDesktopServices::openUrl(url); }
