#pragma once

#include <QtGlobal>

#include <functional>

// Delayed work on the main queue, and the repeating tick. Everything the day
// machine does later (the first spin 0.7 s after choosing, the landing, the
// reminder clean-up, the half-second tick) goes through a Scheduler, so a test
// can run a whole day on a fake clock.
class Scheduler {
public:
    using Job = std::function<void()>;
    using JobId = quint64;  // 0 never names a job

    virtual ~Scheduler() = default;

    // Runs job once on the main thread `seconds` from now (0 or less: at the
    // next turn of the event loop). Returns the id to cancel it with.
    virtual JobId after(double seconds, Job job) = 0;

    // Runs job every `seconds` (first run one interval from now) until cancelled.
    virtual JobId every(double seconds, Job job) = 0;

    // Forgets a pending job; an unknown, finished or zero id does nothing.
    virtual void cancel(JobId id) = 0;
};
