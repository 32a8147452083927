/*
 * Writes a byte stream to a new file through a raw descriptor, counting what was written. create()
 * must succeed before append() can write, and each create() starts the count and the error afresh.
 */
#include "brief/capped_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CappedFile::~CappedFile() { close(); }

void CappedFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool CappedFile::create(const QString &path, qint64 limit, QString *why) {
    close();
    size_ = 0;
    limit_ = limit;
    error_.clear();
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd_ < 0 && why) *why = QString::fromLocal8Bit(std::strerror(errno));
    return fd_ >= 0;
}

CappedFile::Outcome CappedFile::append(const QByteArray &bytes) {
    if (fd_ < 0) return Outcome::failed;
    // With a limit of 10 and 8 bytes written, 5 more put 2 in the file and give `full`. An exact
    // fit is still `written`.
    const qint64 fits = std::min<qint64>(bytes.size(), limit_ - size_);
    qint64 done = 0;
    while (done < fits) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(fits - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A full disk (ENOSPC) or a file-size limit (EFBIG); a write of
            // nothing is a full disk too.
            error_ = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            // Earlier rounds of this loop may have written part of the bytes, so size() has to
            // count them even when the append fails.
            size_ += done;
            return Outcome::failed;
        }
        done += n;
    }
    size_ += done;
    return fits < bytes.size() ? Outcome::full : Outcome::written;
}
