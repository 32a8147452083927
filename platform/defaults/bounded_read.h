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

// What a read does with a symbolic link at the path itself: follows it (a
// user's own file may well be one), or refuses it as no regular file (a file
// the program wrote, so that a link put in its place is never taken for it).
enum class Links { follow, refuse };

// The whole file, when it is a regular file of at most `maxBytes` bytes.
Result whole(const QString &path, qint64 maxBytes, Links links = Links::follow);

// The file's first `maxBytes` bytes (all of it when it is smaller), when it
// is a regular file.
Result head(const QString &path, qint64 maxBytes, Links links = Links::follow);

// The file's last `maxBytes` bytes (all of it when it is smaller), when it is
// a regular file. An empty file reads as ok with no bytes.
Result tail(const QString &path, qint64 maxBytes);

// Opens `path` for reading when it is a regular file, without blocking; -1
// otherwise, with the status and reason in `error`. `size`, when given,
// receives the file's size. The caller closes the descriptor.
int openRegular(const QString &path, Result &error, qint64 *size = nullptr);

// "larger than 256 KiB": the reason given for a file over `maxBytes`.
QString tooLargeReason(qint64 maxBytes);

}  // namespace BoundedRead
