#pragma once

#include "platform/instance/unique_fd.h"

#include <QString>
#include <optional>

// The lock that makes one program the owner of a data folder: a file locked
// with flock(2) for as long as the owner lives. The kernel lets the lock go
// when its process ends, however it ends, so a lock is never stale and a
// reused process id can't make it look held. The file records its owner's
// process id and start time (the 22nd field of /proc/<pid>/stat) for the
// messages. Where the file system has no flock, a recorded owner whose id
// now names a process with another start time is gone.
class InstanceLock {
public:
    enum class Outcome {
        taken,  // this process holds the lock now
        held,   // a live process holds it
        failed, // the file can't be used (see `error`)
    };
    struct Owner {
        qint64 pid = 0;
        qint64 startTime = 0;
    };

    explicit InstanceLock(QString path) : path_(std::move(path)) {}

    Outcome tryTake(QString *error = nullptr);
    bool held() const { return fd_.valid(); }
    QString path() const { return path_; }
    // The owner the file names, if it names one.
    std::optional<Owner> recordedOwner() const;

    // The start time of process `pid` (clock ticks after boot), if it runs.
    static std::optional<qint64> startTimeOf(qint64 pid);

private:
    QString path_;
    UniqueFd fd_;
};
