#pragma once

#include "platform/core/scheduler.h"

#include <functional>
#include <utility>

// A restartable single shot: each poke() starts the quiet time again, and the
// job runs once the pokes have stopped for that long. Cancelled when dropped.
class Debounce {
public:
    Debounce(Scheduler &scheduler, double quietSeconds) : scheduler_(scheduler), quiet_(quietSeconds) {}
    ~Debounce() { cancel(); }
    Debounce(const Debounce &) = delete;
    Debounce &operator=(const Debounce &) = delete;

    // What runs when things settle (the pokes before it is set run nothing).
    void setJob(std::function<void()> job) { job_ = std::move(job); }

    void poke() {
        cancel();
        pending_ = scheduler_.after(quiet_, [this] {
            pending_ = 0;
            if (job_) job_();
        });
    }

    void cancel() {
        if (pending_) scheduler_.cancel(pending_);
        pending_ = 0;
    }

    bool pending() const { return pending_ != 0; }

private:
    Scheduler &scheduler_;
    double quiet_;
    std::function<void()> job_;
    Scheduler::JobId pending_ = 0;
};
