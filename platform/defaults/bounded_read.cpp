/*
 * Reads a file whole, from its start or from its end, with a cap on the bytes handed back. The
 * three reads share openChecked, which judges the descriptor it opened rather than the path, so a
 * file put at that path later does not affect the read. readFrom then gathers bytes up to the
 * limit and reports tooLarge when there are more: whole() makes that a failure without bytes,
 * while head() and tail() make it ok and keep what fits.
 */
#include "platform/defaults/bounded_read.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedRead {

namespace {

using Status = Result::Status;

Result failure(Status status, const QString &reason) {
    Result r;
    r.status = status;
    r.reason = reason;
    return r;
}

Result failureFromErrno(int err) {
    return failure(err == ENOENT ? Status::missing : Status::failed, QString::fromLocal8Bit(strerror(err)));
}

// Opens without blocking (a FIFO with no writer would otherwise wait for good)
// and checks that what was opened is a regular file.
int openChecked(const QString &path, struct stat &st, Result &error, Links links = Links::follow) {
    // O_NOFOLLOW concerns the last part of the path only; links among its parent folders are still
    // followed.
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    if (fd < 0 && noFollow && errno == ELOOP) {
        error = failure(Status::notRegular, QStringLiteral("a symbolic link, which is not followed"));
        return -1;
    }
    if (fd < 0) {
        error = failureFromErrno(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        // Taken before close(), which may overwrite errno.
        error = failureFromErrno(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = failure(Status::notRegular, QStringLiteral("not a regular file"));
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads from `offset` until the end or until `limit` bytes; fails when more
// than `limit` bytes are there (the file grew after it was measured).
Result readFrom(int fd, qint64 offset, qint64 limit) {
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        // The position follows from what is already gathered, so a short read simply continues
        // where it stopped.
        const ssize_t n = pread(fd, buf, sizeof buf, off_t(offset + bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failureFromErrno(errno);
        }
        if (n == 0) break;
        // With a limit of 100000 and a larger file, full reads bring 65536 bytes, then 65536 more:
        // 131072 is over, so 34464 of the second are kept. A file of exactly the limit passes, as
        // the next read returns 0.
        if (bytes.size() + n > limit) {
            bytes.append(buf, qsizetype(limit - bytes.size()));
            Result r = failure(Status::tooLarge, QString());
            r.bytes = bytes;  // what fits, for a tail that grew
            return r;
        }
        bytes.append(buf, qsizetype(n));
    }
    Result r;
    r.status = Status::ok;
    r.bytes = bytes;
    return r;
}

}  // namespace

QString tooLargeReason(qint64 maxBytes) {
    // The largest unit that divides evenly wins: 1572864 is no whole number of MiB and gives "1536
    // KiB", 1000 gives "1000 bytes".
    if (maxBytes >= 1024 * 1024 && maxBytes % (1024 * 1024) == 0)
        return QStringLiteral("larger than %1 MiB").arg(maxBytes / (1024 * 1024));
    if (maxBytes >= 1024 && maxBytes % 1024 == 0) return QStringLiteral("larger than %1 KiB").arg(maxBytes / 1024);
    return QStringLiteral("larger than %1 bytes").arg(maxBytes);
}

int openRegular(const QString &path, Result &error, qint64 *size) {
    struct stat st;
    const int fd = openChecked(path, st, error);
    if (fd >= 0 && size) *size = qint64(st.st_size);
    return fd;
}

Result whole(const QString &path, qint64 maxBytes, Links links) {
    struct stat st;
    Result error;
    const int fd = openChecked(path, st, error, links);
    if (fd < 0) return error;
    // The measured size spares reading a file already too large; readFrom still holds the limit if
    // it grows afterwards.
    Result r = st.st_size > maxBytes ? failure(Status::tooLarge, QString()) : readFrom(fd, 0, maxBytes);
    ::close(fd);
    if (r.status == Status::tooLarge) {
        r.bytes.clear();
        r.reason = tooLargeReason(maxBytes);
    }
    return r;
}

Result head(const QString &path, qint64 maxBytes, Links links) {
    struct stat st;
    Result error;
    const int fd = openChecked(path, st, error, links);
    if (fd < 0) return error;
    Result r = readFrom(fd, 0, maxBytes);
    ::close(fd);
    if (r.status == Status::tooLarge) r.status = Status::ok;  // the bytes read are the head
    return r;
}

Result tail(const QString &path, qint64 maxBytes) {
    struct stat st;
    Result error;
    const int fd = openChecked(path, st, error);
    if (fd < 0) return error;
    const qint64 size = qint64(st.st_size);
    // With 1000 bytes and a maximum of 300 the tail starts at 700; a smaller file is read from 0.
    const qint64 start = size < maxBytes ? 0 : size - maxBytes;
    Result r = readFrom(fd, start, maxBytes);
    r.offset = start;
    ::close(fd);
    if (r.status == Status::tooLarge) r.status = Status::ok;  // grew while read: the bytes read are still a tail
    return r;
}

}  // namespace BoundedRead
