// Opens one file (or folder) with the program's desktop opener, on the desktop the
// environment names (XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
// XDG_CURRENT_DESKTOP), and prints what became of it: "opened", "nothing", or
// "desktop URL" for what went to the desktop's own handler.
//   opener_probe PATH
#include "platform/opener/desktop_opener.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    DesktopOpener::Neighbours n;
    n.desktop = [](const QUrl &url) {
        std::printf("desktop %s\n", url.toEncoded().constData());
        return true;
    };
    const QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
    const bool opened = DesktopOpener(n).open(url);
    std::printf("%s\n", opened ? "opened" : "nothing");
    return 0;
}
