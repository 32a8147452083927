#include "brief/background_writes.h"

#include "brief/tree_removal.h"
#include "platform/core/off_thread.h"
#include "platform/defaults/safe_files.h"

#include <QFile>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace BackgroundWrites {

namespace {

constexpr Kind kKinds[] = {files, made, trees};

struct Task {
    QString path;
    std::optional<QByteArray> bytes;  // files: a write; none: a removal
    Make make;                        // made
    Made made;
    std::weak_ptr<const void> owner;
    unsigned round = 0;  // trees: dropped once it is not the current one
};

struct Queue {
    std::atomic<unsigned> treeRound = 0;
    std::mutex mutex;
    std::condition_variable idle;
    // Of each kind: what is asked, and whether a worker thread runs.
    std::deque<Task> tasks[std::size(kKinds)];
    bool working[std::size(kKinds)] = {};
    TreeRemover remover;
    QObject *mainThread = nullptr;  // what is handed back goes through it
};

// Never destroyed: a worker may still finish after the statics of a program
// that exits without waiting for it.
Queue &queue() {
    static Queue *q = new Queue;
    return *q;
}

// Each kind is one bit: its lane is that bit's place.
size_t laneOf(Kind kind) { return size_t(std::countr_zero(unsigned(kind))); }

void removeFile(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(name.constData());
}

// The bytes made and written, when the owner still wants them; then handed
// back on the main thread, where `made` goes too, called or not.
void writeMade(Task &task, QObject *mainThread) {
    QString why;
    QStringList notes;
    if (!task.owner.expired()) SafeFiles::replaceFile(task.path, task.make(notes), why);
    QMetaObject::invokeMethod(
        mainThread,
        [made = std::move(task.made), owner = task.owner, why, notes] {
            if (!owner.expired()) made(why, notes);  // an owner gone never comes back
        },
        Qt::QueuedConnection);
}

void work(Kind kind) {
    Queue &q = queue();
    std::deque<Task> &tasks = q.tasks[laneOf(kind)];
    std::unique_lock lock(q.mutex);
    while (!tasks.empty()) {
        Task task = std::move(tasks.front());
        tasks.pop_front();
        QObject *const mainThread = q.mainThread;
        const TreeRemover remover = kind == trees ? q.remover : TreeRemover{};
        lock.unlock();
        if (kind == made) {
            writeMade(task, mainThread);
        } else if (kind == trees) {
            const auto current = [&q, round = task.round] { return q.treeRound == round; };
            const QByteArray path = QFile::encodeName(task.path);
            if (current())  // else dropped: a later round took its place
                remover ? remover(path.constData(), current) : TreeRemoval::remove(path.constData(), {current, nullptr});
        } else if (task.bytes) {
            QString ignored;
            SafeFiles::replaceFile(task.path, *task.bytes, ignored);
        } else {
            removeFile(task.path);
        }
        lock.lock();
    }
    q.working[laneOf(kind)] = false;
    q.idle.notify_all();
}

void add(Kind kind, Task task) {
    Queue &q = queue();
    const size_t lane = laneOf(kind);
    std::deque<Task> &tasks = q.tasks[lane];
    bool start = false;
    {
        std::lock_guard lock(q.mutex);
        // The newest write of a file replaces one of it still waiting after its last removal.
        auto last = std::find_if(tasks.rbegin(), tasks.rend(), [&](const Task &t) { return t.path == task.path; });
        if (kind == files && task.bytes && last != tasks.rend() && last->bytes)
            last->bytes = std::move(task.bytes);
        else
            tasks.push_back(std::move(task));
        start = !std::exchange(q.working[lane], true);
    }
    if (start) trackedThread([kind] { work(kind); })->start();
}

}  // namespace

void write(const QString &path, QByteArray bytes) { add(files, {.path = path, .bytes = std::move(bytes)}); }

void remove(const QString &path) { add(files, {.path = path}); }

void make(const QString &path, Make make, Made made, std::weak_ptr<const void> owner) {
    Queue &q = queue();
    {
        std::lock_guard lock(q.mutex);
        if (!q.mainThread) q.mainThread = new QObject;  // made on the main thread, and never destroyed
    }
    add(BackgroundWrites::made, {.path = path, .make = std::move(make), .made = std::move(made), .owner = std::move(owner)});
}

void removeTree(const QString &path) {
    Task task{.path = path, .round = queue().treeRound};
    add(trees, std::move(task));
}

void dropTreeRemovals() { ++queue().treeRound; }

void setTreeRemover(TreeRemover remover) {
    Queue &q = queue();
    std::lock_guard lock(q.mutex);
    q.remover = std::move(remover);
}

bool wait(unsigned kinds, int ms) {
    Queue &q = queue();
    std::unique_lock lock(q.mutex);
    return q.idle.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return std::all_of(std::begin(kKinds), std::end(kKinds), [&](Kind k) {
            return !(kinds & k) || (!q.working[laneOf(k)] && q.tasks[laneOf(k)].empty());
        });
    });
}

}  // namespace BackgroundWrites
