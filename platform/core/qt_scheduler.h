#pragma once

#include "platform/core/scheduler.h"

#include <QTimer>

#include <map>
#include <memory>

// The real scheduler: one QTimer per job on the thread's event loop.
class QtScheduler final : public Scheduler {
public:
    QtScheduler() = default;
    QtScheduler(const QtScheduler &) = delete;
    QtScheduler &operator=(const QtScheduler &) = delete;
    ~QtScheduler() override = default;

    JobId after(double seconds, Job job) override { return add(seconds, std::move(job), true); }
    JobId every(double seconds, Job job) override { return add(seconds, std::move(job), false); }

    void cancel(JobId id) override {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->stop();
        it->second.release()->deleteLater();  // may be the timer whose job is running
        timers_.erase(it);
    }

private:
    JobId add(double seconds, Job job, bool once) {
        const JobId id = ++next_;
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(once);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(int(qMax(0.0, seconds) * 1000.0 + 0.5));
        QTimer *raw = timer.get();
        QObject::connect(raw, &QTimer::timeout, raw, [this, id, once, job = std::move(job)] {
            if (once) cancel(id);  // forget it first: the job may schedule new work
            job();
        });
        timers_.emplace(id, std::move(timer));
        raw->start();
        return id;
    }

    JobId next_ = 0;
    std::map<JobId, std::unique_ptr<QTimer>> timers_;
};
