// Opens one file (or folder) with the program's desktop opener, on the desktop the
// environment names (XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
// XDG_CURRENT_DESKTOP, DBUS_SESSION_BUS_ADDRESS), and prints what became of it once
// the opener answers: "opened", "nothing", "unknown" (no answer in time), or
// "desktop URL" for what went to the desktop's own handler. MS is the launch's
// time limit. With "turns", "turned" is printed first when the event loop turns
// before the answer (a timer made before the ask fires).
//   opener_probe PATH [MS [turns]]
#include "platform/opener/desktop_opener.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 4) return 2;
    DesktopOpener::Neighbours n;
    n.desktop = [](const QUrl &url) {
        std::printf("desktop %s\n", url.toEncoded().constData());
        return true;
    };
    if (argc > 2) n.answerWithinMs = QByteArray(argv[2]).toInt();
    DesktopOpener opener(n);
    bool answered = false;
    if (argc > 3)
        QTimer::singleShot(0, [&answered] {
            if (!answered) std::printf("turned\n");
        });
    opener.open(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])), [&answered](Opener::Opened opened) {
        answered = true;
        std::printf("%s\n", opened == Opener::Opened::yes  ? "opened"
                            : opened == Opener::Opened::no ? "nothing"
                                                           : "unknown");
        QCoreApplication::quit();
    });
    return answered ? 0 : QCoreApplication::exec();
}
