#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

// Runs `work` on a thread of its own and hands its result to `done` on
// `context`'s thread. Once `context` is gone, nothing is handed over; the
// thread still ends and is cleaned up. `work` must touch nothing `done` or any
// other thread uses: give it what it needs by value.
template <typename T>
void runOffThread(QObject *context, std::function<T()> work, std::function<void(const T &)> done) {
    auto result = std::make_shared<std::optional<T>>();
    QThread *thread = QThread::create([work = std::move(work), result] { result->emplace(work()); });
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] {
        if (*result) done(**result);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
