#pragma once

// An application object for one test, and its event loop run until what the
// test waits for has happened.

#include <QCoreApplication>
#include <QDeadlineTimer>

// The application a test's timers and queued calls run on, made and gone with the test.
class ScopedApp : public QCoreApplication {
    static inline int argc = 1;
    static inline char name[] = "t";
    static inline char *argv[] = {name, nullptr};

public:
    ScopedApp() : QCoreApplication(argc, argv) {}
};

// Runs the event loop until `done` holds (or a generous limit passes); whether it holds.
template <class F>
bool pumpUntil(F done, int limitMs = 20000) {
    QDeadlineTimer limit(limitMs);
    while (!done() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
