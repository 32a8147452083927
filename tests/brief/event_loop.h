#pragma once

// The runner's tests run real processes: they need an application object and
// an event loop. A test waits for the event it asserts; the long safety
// timeout only turns a hang into a failure.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "brief_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Runs the event loop until `ready` holds (checked after every event batch).
inline bool runUntil(const std::function<bool()> &ready, int safetyMs = 60000) {
    QEventLoop loop;
    QTimer check, safety;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (ready()) loop.quit();
    });
    QObject::connect(&safety, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(0);
    safety.setSingleShot(true);
    safety.start(safetyMs);
    if (!ready()) loop.exec();
    return ready();
}
