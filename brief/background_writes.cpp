#include "brief/background_writes.h"

#include "brief/tree_removal.h"
#include "platform/core/off_thread.h"
#include "platform/defaults/safe_files.h"

#include <QFile>

#include <algorithm>
#include <atomic>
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

struct Task {
    QString path;
    std::optional<QByteArray> bytes;  // none: a removal
    bool tree = false;                // a removal of a folder with all it holds
    unsigned round = 0;               // of tree removals: dropped once it is not the current one
};

struct Queue {
    std::atomic<unsigned> treeRound = 0;
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Task> tasks;
    bool working = false;  // a worker thread runs
};

// Never destroyed: a worker may still finish after the statics of a program
// that exits without waiting for it.
Queue &queue() {
    static Queue *q = new Queue;
    return *q;
}

void removeFile(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(name.constData());
}

void work() {
    Queue &q = queue();
    std::unique_lock lock(q.mutex);
    while (!q.tasks.empty()) {
        const Task task = std::move(q.tasks.front());
        q.tasks.pop_front();
        lock.unlock();
        if (task.bytes) {
            QString ignored;
            SafeFiles::replaceFile(task.path, *task.bytes, ignored);
        } else if (task.tree) {
            const auto current = [&q, round = task.round] { return q.treeRound == round; };
            if (current()) TreeRemoval::remove(QFile::encodeName(task.path).constData(), {current, nullptr});
        } else {
            removeFile(task.path);
        }
        lock.lock();
    }
    q.working = false;
    q.idle.notify_all();
}

void add(Task task) {
    Queue &q = queue();
    bool start = false;
    {
        std::lock_guard lock(q.mutex);
        // The newest write of a file replaces one of it still waiting after its last removal.
        auto last = std::find_if(q.tasks.rbegin(), q.tasks.rend(), [&](const Task &t) { return t.path == task.path; });
        if (task.bytes && last != q.tasks.rend() && last->bytes)
            last->bytes = std::move(task.bytes);
        else
            q.tasks.push_back(std::move(task));
        start = !std::exchange(q.working, true);
    }
    if (start) trackedThread(&work)->start();
}

}  // namespace

void write(const QString &path, QByteArray bytes) { add({path, std::move(bytes)}); }

void remove(const QString &path) { add({path, std::nullopt}); }

void removeTree(const QString &path) { add({path, std::nullopt, true, queue().treeRound}); }

void dropTreeRemovals() { ++queue().treeRound; }

bool waitAll(int ms) {
    Queue &q = queue();
    std::unique_lock lock(q.mutex);
    return q.idle.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !q.working && q.tasks.empty(); });
}

}  // namespace BackgroundWrites
