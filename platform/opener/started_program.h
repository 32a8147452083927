#pragma once
// A program started as a child of this process and watched until it ends, when
// it is told whether it ended well (exit status 0) and is reaped. It gets the
// default action of a broken pipe and an oversized file, which this process
// ignores. It is never stopped from here: one that outlives its watcher (the
// watcher gone first) runs on. Linux: the end is heard through a process file
// descriptor, on the event loop of the thread that started it; where none can
// be had (a kernel before 5.3) it is not heard, and GLib reaps the program.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

class StartedProgram {
public:
    using Ended = std::function<void(bool well)>;

    // Starts `argv` (the program searched in PATH when it names no folder) in
    // `folder` (empty: this process's own) with `environment` ("NAME=value"
    // each); none, and `error` says why, when it could not be started. `ended`
    // may delete the StartedProgram.
    static std::unique_ptr<StartedProgram> start(const QList<QByteArray> &argv, const QByteArray &folder,
                                                 const QList<QByteArray> &environment, Ended ended,
                                                 QString *error = nullptr);
    ~StartedProgram();
    StartedProgram(const StartedProgram &) = delete;
    StartedProgram &operator=(const StartedProgram &) = delete;

    // Whether its end is heard: not where it can't be (no pidfd), nor once
    // someone else reaped it (then `ended` is never called).
    bool heard() const { return end_ != nullptr; }

private:
    StartedProgram(pid_t pid, int pidFd, Ended ended);
    void reap();
    void stopWatching();

    pid_t pid_;
    int pidFd_;
    Ended ended_;
    QSocketNotifier *end_ = nullptr;  // deleted later: the program's end may delete its watcher
};
