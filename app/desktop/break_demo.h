#pragma once

#include <QString>

class AppActions;
class Scheduler;

// The idle benchmark's whole break (`--break-demo`): when the wheel has landed it starts
// the break, answers the check-in as done when the break runs out, and once the next
// work block runs writes "done" to `reportFile` (the benchmark waits for that file).
class BreakDemo {
public:
    BreakDemo(AppActions &app, Scheduler &scheduler, QString reportFile);
    void start();

private:
    void step();

    AppActions &app_;
    Scheduler &scheduler_;
    QString reportFile_;
    bool breakTaken_ = false;
};
