#pragma once

// The application object of the desktop benchmarks: a QApplication on the
// offscreen platform, made on first use and kept for the process.

#include <QApplication>

inline QApplication &offscreenApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}
