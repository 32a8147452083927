#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// What a worker thread hands to the thread that owns the results: put() from
// the worker, take() on the owner, each hand-in run there once.
class HandIns {
public:
    using HandIn = std::function<void()>;

    void put(HandIn handIn) {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(handIn));
    }
    // What was handed in so far, in the order it came.
    std::vector<HandIn> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(waiting_, {});
    }

private:
    std::mutex mutex_;
    std::vector<HandIn> waiting_;
};
