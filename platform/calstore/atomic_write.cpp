#include "platform/calstore/atomic_write.h"

#include "platform/calstore/refuse.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A new file beside `path` that nobody else has opened, or -1 with errno set.
int createTemporary(const QString &path, QByteArray *tmpName) {
    const QFileInfo fi(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' +
                             QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        *tmpName = QFile::encodeName(name);
        const int fd = ::open(tmpName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const QByteArray &bytes, QString *why) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = n < 0 ? reason(errno)
                         : QStringLiteral("only %1 of %2 bytes could be written; is the disk full?")
                               .arg(done)
                               .arg(bytes.size());
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error) {
    const QByteArray target = QFile::encodeName(path);
    struct stat st;
    const bool existed = ::lstat(target.constData(), &st) == 0;
    if (!existed && errno != ENOENT) return refuse(error, reason(errno));
    if (existed && !S_ISREG(st.st_mode))
        return refuse(error, QStringLiteral("%1 is not a regular file; it is left as it is.").arg(path));

    QByteArray tmp;
    const int fd = createTemporary(path, &tmp);
    if (fd < 0) return refuse(error, reason(errno));
    QString why;
    bool ok = true;
    auto check = [&](bool done) {
        if (ok && !done) {
            why = reason(errno);
            ok = false;
        }
    };
    if (existed) check(::fchmod(fd, st.st_mode & 07777) == 0);
    ok = ok && writeAll(fd, bytes, &why);
    if (ok) check(::fsync(fd) == 0);
    check(::close(fd) == 0);
    // rename() replaces the name itself: a symlink put there meanwhile is
    // replaced, never written through.
    if (ok) check(::rename(tmp.constData(), target.constData()) == 0);
    if (!ok) {
        ::unlink(tmp.constData());
        return refuse(error, why);
    }
    return true;
}
