#include "platform/calstore/atomic_write.h"

#include "platform/calstore/refuse.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A new file beside `path` that nobody else has opened, or -1 with errno set.
int createTemporary(const QString &path, QByteArray *tmpName) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        *tmpName = QFile::encodeName(temporaryBeside(path));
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

QString temporaryBeside(const QString &path) {
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' +
           QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
}

bool isTemporaryName(const QByteArray &name) {
    static constexpr QByteArrayView kEnd(".tmp");
    // At the least "." + a name + "." + a digit + ".tmp".
    if (name.size() < 4 + kEnd.size() || !name.startsWith('.') || !name.endsWith(kEnd)) return false;
    const QByteArrayView inner = QByteArrayView(name).sliced(1, name.size() - 1 - kEnd.size());
    const qsizetype dot = inner.lastIndexOf('.');
    if (dot <= 0) return false;  // no name before the random part
    const QByteArrayView random = inner.sliced(dot + 1);
    // A 64-bit number in base 36 has 1 to 13 digits.
    return !random.isEmpty() && random.size() <= 13 && std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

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
