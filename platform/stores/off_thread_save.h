#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>

class QObject;

// One file saved at a time, off the main thread: its bytes are made and
// written (SafeFiles::replaceFile: atomic and flushed, a link or other kind of
// file in its place refused) on a thread of their own, and what came of it is
// handed back on the main thread, through its event loop or wait().
//
// The thread is not one the program waits for at its end: a program that
// quits waits for a save as long as it chooses (wait()), no longer, and a
// disk that does not answer holds no quit up. A save cut off by the end of the
// program leaves the file as it was, with at most a temporary file beside it
// (SafeFiles::removeLeftoverTemporaries). Main thread only.
class OffThreadSave {
public:
    enum class Status {
        written,
        failed,    // `why` says why; the file is as it was
        tooLarge,  // the bytes made were over the bound: nothing was written
    };
    struct Outcome {
        Status status = Status::failed;
        QString why;
    };
    // Makes the bytes, on the save's thread: from what it was given, never
    // from what the main thread holds.
    using Make = std::function<QByteArray()>;
    using Done = std::function<void(const Outcome &)>;

    // Saves of `path`, none larger than `maxBytes`.
    OffThreadSave(QString path, qint64 maxBytes);
    // A save under way is no longer waited for, and its outcome is handed to nobody.
    ~OffThreadSave();
    OffThreadSave(const OffThreadSave &) = delete;
    OffThreadSave &operator=(const OffThreadSave &) = delete;

    // Starts a save; none may be under way. `done` gets its outcome, on the
    // main thread, unless this object is gone by then.
    void start(Make make, Done done);
    // A save was started and its outcome not yet handed over.
    bool running() const { return running_; }
    // Waits until the save under way has ended, or the deadline passed; an
    // outcome is handed over here, before this returns (`done` may start the
    // next save). False when the deadline passed first.
    bool wait(QDeadlineTimer deadline);

private:
    struct Shared;
    void handOver();

    const QString path_;
    const qint64 maxBytes_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> receiver_;  // what the save's thread hands back goes through it
    Done done_;
    bool running_ = false;
};
