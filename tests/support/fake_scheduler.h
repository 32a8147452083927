#pragma once

#include "fake_manual_clock.h"
#include "platform/core/scheduler.h"

#include <map>
#include <utility>

// A scheduler on a ManualClock: jobs run only when the test moves time with
// advance() or asks for runDue(). Jobs due at the same instant run in the
// order they were scheduled; the clock stands at each job's due time while
// it runs.
class FakeScheduler final : public Scheduler {
public:
    explicit FakeScheduler(ManualClock &clock) : clock_(clock) {}

    JobId after(double seconds, Job job) override { return add(seconds, std::move(job), 0); }
    JobId every(double seconds, Job job) override { return add(seconds, std::move(job), qMax<qint64>(1, ms(seconds))); }
    void cancel(JobId id) override {
        for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
            if (it->second.id == id) {
                jobs_.erase(it);
                return;
            }
    }

    // Moves the clock forward by `seconds`, running every job that falls due on the way.
    void advance(double seconds) { advanceTo(clock_.now().addMSecs(ms(seconds))); }

    void advanceTo(const QDateTime &target) {
        const qint64 end = target.toMSecsSinceEpoch();
        while (!jobs_.empty() && jobs_.begin()->first.first <= end) {
            auto node = jobs_.extract(jobs_.begin());
            Entry e = std::move(node.mapped());
            if (node.key().first > clock_.now().toMSecsSinceEpoch())
                clock_.set(QDateTime::fromMSecsSinceEpoch(node.key().first, Qt::UTC));
            if (e.every > 0) jobs_.emplace(Key{node.key().first + e.every, ++seq_}, e);
            e.job();
        }
        if (end > clock_.now().toMSecsSinceEpoch()) clock_.set(QDateTime::fromMSecsSinceEpoch(end, Qt::UTC));
    }

    // Runs the jobs already due at the clock's current time.
    void runDue() { advance(0); }

    // Drops every pending job (the program quit).
    void clear() { jobs_.clear(); }

    // Pending jobs (repeating ones included).
    int pending() const { return int(jobs_.size()); }
    // Seconds until the earliest pending job, or -1 without one.
    double nextDueIn() const {
        if (jobs_.empty()) return -1;
        return (jobs_.begin()->first.first - clock_.now().toMSecsSinceEpoch()) / 1000.0;
    }

private:
    using Key = std::pair<qint64, quint64>;  // due ms since 1970, order of scheduling
    struct Entry {
        JobId id;
        Job job;
        qint64 every;  // ms; 0 for a one-shot job
    };

    static qint64 ms(double seconds) { return qint64(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5)); }

    JobId add(double seconds, Job job, qint64 everyMs) {
        const qint64 delay = everyMs > 0 ? everyMs : qMax<qint64>(0, ms(seconds));
        const JobId id = ++nextId_;
        jobs_.emplace(Key{clock_.now().toMSecsSinceEpoch() + delay, ++seq_}, Entry{id, std::move(job), everyMs});
        return id;
    }

    ManualClock &clock_;
    std::map<Key, Entry> jobs_;
    JobId nextId_ = 0;
    quint64 seq_ = 0;
};
