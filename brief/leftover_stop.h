#pragma once

#include "brief/run_processes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Stops what a brief run of a program that crashed (or was killed) left
// running (RunProcesses::stopLeftovers) on a thread of its own, so that the
// UI thread never waits for an old keeper to finish, and hands the outcome to
// the main thread. Going before it ended (the program quits) cuts it short
// at once: an old keeper is left to finish, and the record stays for a later
// start. Main thread only.
class LeftoverStop {
public:
    using Done = std::function<void(const RunProcesses::Stopped &)>;
    // Starts the stop of what `record` lists; `done` comes once it ended.
    LeftoverStop(const QString &record, int graceMs, Done done);
    ~LeftoverStop();
    LeftoverStop(const LeftoverStop &) = delete;
    LeftoverStop &operator=(const LeftoverStop &) = delete;

private:
    struct Cancel;
    std::shared_ptr<Cancel> cancel_;
    std::unique_ptr<QObject> context_;  // gone: the outcome is handed to no one
};
