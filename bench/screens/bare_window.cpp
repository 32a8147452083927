// The floor for the on-screen idle benchmarks: a bare Qt window of a given size that
// draws nothing but its background. Usage: bare_window WIDTH HEIGHT
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.resize(argc > 2 ? atoi(argv[1]) : 1280, argc > 2 ? atoi(argv[2]) : 800);
    w.move(0, 0);
    w.show();
    return app.exec();
}
