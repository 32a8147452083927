#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// What a worker thread hands to the thread that owns the results: put() from
// the worker, take() or waitUntil() on the owner, each hand-in run there once.
class HandIns {
public:
    using HandIn = std::function<void()>;

    void put(HandIn handIn) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(handIn));
        }
        arrived_.notify_all();
    }
    // What was handed in so far, in the order it came.
    std::vector<HandIn> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(waiting_, {});
    }
    // The same, once something was handed in; nothing when `deadline` passes first.
    std::vector<HandIn> waitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        arrived_.wait_until(lock, deadline, [this] { return !waiting_.empty(); });
        return std::exchange(waiting_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<HandIn> waiting_;
};
