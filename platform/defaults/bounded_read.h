#pragma once

#include <QByteArray>
#include <QString>

// Reading a file that someone else may have put in place: only a regular file
// is read (a FIFO, a device or a folder never blocks or floods the reader), it
// is opened without blocking, and no more than a given number of bytes is read.
namespace BoundedRead {

struct Result {
    enum class Status { ok, missing, notRegular, tooLarge, failed };
    Status status = Status::failed;
    QByteArray bytes;   // the content, only with `ok`
    qint64 offset = 0;  // where `bytes` begin in the file (a tail's start)
    QString reason;     // why nothing was read, in a few words ("not a regular file")

    bool ok() const { return status == Status::ok; }
};

// The whole file, when it is a regular file of at most `maxBytes` bytes.
Result whole(const QString &path, qint64 maxBytes);

// The file's last `maxBytes` bytes (all of it when it is smaller), when it is
// a regular file. An empty file reads as ok with no bytes.
Result tail(const QString &path, qint64 maxBytes);

}  // namespace BoundedRead
