#pragma once

// An application object for one test.

#include <QCoreApplication>

// The application a test's timers and queued calls run on, made and gone with the test.
class ScopedApp : public QCoreApplication {
    static inline int argc = 1;
    static inline char name[] = "t";
    static inline char *argv[] = {name, nullptr};

public:
    ScopedApp() : QCoreApplication(argc, argv) {}
};
