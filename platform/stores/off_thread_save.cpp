#include "platform/stores/off_thread_save.h"

#include "platform/defaults/safe_files.h"

#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// What the save's thread and its owner share; the thread holds it until it ends.
struct OffThreadSave::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<Outcome> outcome;  // the save's, until handed over
    QObject *receiver = nullptr;     // none once the owner is gone
};

OffThreadSave::OffThreadSave(QString path, qint64 maxBytes)
    : path_(std::move(path)),
      maxBytes_(maxBytes),
      shared_(std::make_shared<Shared>()),
      receiver_(std::make_unique<QObject>()) {
    shared_->receiver = receiver_.get();
}

OffThreadSave::~OffThreadSave() {
    // Once this is done, the thread hands nothing back; what it posted before
    // goes with the receiver.
    std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
}

void OffThreadSave::start(Make make, Done done) {
    running_ = true;
    done_ = std::move(done);
    std::thread([shared = shared_, make = std::move(make), path = path_, maxBytes = maxBytes_, self = this] {
        Outcome outcome;
        {
            const QByteArray bytes = make();
            if (bytes.size() > maxBytes)
                outcome.status = Status::tooLarge;
            else if (SafeFiles::replaceFile(path, bytes, outcome.why))
                outcome.status = Status::written;
        }
        std::lock_guard lock(shared->mutex);
        shared->outcome = std::move(outcome);
        shared->ended.notify_all();
        if (shared->receiver)
            QMetaObject::invokeMethod(shared->receiver, [self] { self->handOver(); }, Qt::QueuedConnection);
    }).detach();
}

void OffThreadSave::handOver() {
    std::optional<Outcome> outcome;
    {
        std::lock_guard lock(shared_->mutex);
        outcome = std::exchange(shared_->outcome, std::nullopt);
    }
    if (!outcome || !running_) return;  // handed over already, by wait()
    running_ = false;
    const Done done = std::exchange(done_, {});
    done(*outcome);
}

bool OffThreadSave::wait(QDeadlineTimer deadline) {
    if (!running_) return true;
    {
        std::unique_lock lock(shared_->mutex);
        const auto ended = [this] { return shared_->outcome.has_value(); };
        if (deadline.isForever())
            shared_->ended.wait(lock, ended);
        else if (!shared_->ended.wait_for(lock, deadline.remainingTimeAsDuration(), ended))
            return false;
    }
    handOver();
    return true;
}
