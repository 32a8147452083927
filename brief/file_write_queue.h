#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

// Files made and written off the main thread, one at a time, in the order
// asked: `make` runs on a worker thread (it reads what it needs from files,
// never from what the main thread holds) and gives the bytes, with notes for
// the main thread; the write is atomic, a link or other kind of file in the
// file's place refused (BriefText::replaceRegular). Then, on the main thread,
// the write's outcome is said (SaveReports) and `written` gets the notes.
// Nothing comes back once the queue is gone. Main thread only.
class FileWriteQueue {
public:
    using Make = std::function<QByteArray(QStringList &notes)>;
    using Written = std::function<void(const QStringList &notes)>;

    void add(const QString &path, Make make, Written written = {});

private:
    struct Write {
        QString path;
        Make make;
        Written written;
    };
    struct Outcome {
        QString why;  // the write failed
        QStringList notes;
    };
    void next();

    std::deque<Write> writes_;
    QObject life_;  // what is handed back goes with it
};
