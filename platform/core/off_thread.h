#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

// The threads runOffThread started that have not ended. The program waits for them
// before it returns from main(), and again when this static goes: none runs on
// while what it uses is torn down (statics a thread made itself go before this one).
class OffThreads {
public:
    static OffThreads &running() {
        static OffThreads threads;
        return threads;
    }
    void add(QThread *t) {
        std::lock_guard lock(mutex_);
        threads_.insert(t);
    }
    void remove(QThread *t) {
        std::lock_guard lock(mutex_);
        threads_.erase(t);
    }
    // Waits until every thread started so far has ended.
    void waitAll() {
        std::set<QThread *> left;
        {
            std::lock_guard lock(mutex_);
            left = threads_;
        }
        for (QThread *t : left) t->wait();
    }
    ~OffThreads() { waitAll(); }

private:
    std::mutex mutex_;
    std::set<QThread *> threads_;
};

// A thread for `work`, not yet started, counted among the running threads
// until it ends; it deletes itself once it has ended.
inline QThread *trackedThread(std::function<void()> work) {
    QThread *thread = QThread::create(std::move(work));
    OffThreads &threads = OffThreads::running();
    threads.add(thread);
    // Said from the ending thread itself, before anything can delete it.
    QObject::connect(thread, &QThread::finished, thread, [&threads, thread] { threads.remove(thread); },
                     Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return thread;
}

// Runs `work` on a thread of its own and hands its result to `done` on
// `context`'s thread. Once `context` is gone, nothing is handed over; the
// thread still ends and is cleaned up. `work` must touch nothing `done` or any
// other thread uses: give it what it needs by value.
template <typename T>
void runOffThread(QObject *context, std::function<T()> work, std::function<void(const T &)> done) {
    auto result = std::make_shared<std::optional<T>>();
    QThread *thread = trackedThread([work = std::move(work), result] { result->emplace(work()); });
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] {
        if (*result) done(**result);
    });
    thread->start();
}
