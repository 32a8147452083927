// The floor an idle desktop program is measured against: a bare Qt Widgets
// program with a tray icon (and its menu) and one shown window of the
// workspace's size, doing nothing. The idle benchmarks start it beside the
// real program under the same X server and compare CPU, wake-ups and memory.
// Usage: bare_tray_window [WIDTHxHEIGHT]   (default 1180x800)
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QSize size(1180, 800);
    if (argc > 1) {
        const QStringList wh = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) size = QSize(wh[0].toInt(), wh[1].toInt());
    }

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x4c, 0xc9, 0x9a));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(3, 3, 16, 16));
    }
    QMenu menu;
    menu.addAction(QStringLiteral("Show"));
    menu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("bare"));
    tray.setContextMenu(&menu);
    tray.show();

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(size);
    window.show();
    return app.exec();
}
