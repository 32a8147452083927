#pragma once

#include "brief/background_writes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Files made and written off the main thread, one at a time, in the order
// asked (BackgroundWrites, work of the kind "made"): `make` runs on a worker
// thread (it reads what it needs from files, never from what the main
// thread holds) and gives the bytes, with notes for the main thread; the
// write is atomic, a link or other kind of file in the file's place refused.
// Then, on the main thread, the write's outcome is said (SaveReports) and
// `written` gets the notes. Nothing comes back once the queue is gone, and
// what it asked that was not begun by then is not made. Main thread only.
class FileWriteQueue {
public:
    using Make = BackgroundWrites::Make;
    using Written = std::function<void(const QStringList &notes)>;

    void add(const QString &path, Make make, Written written = {});

private:
    std::shared_ptr<const char> life_ = std::make_shared<const char>();  // what is handed back goes with it
};
