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

// The parts of a temporary's name (temporaryBeside()).
constexpr QByteArrayView kMark(".wrenfield-");
constexpr qsizetype kRandomDigits = 13;
constexpr QByteArrayView kEnd(".tmp");
// The longest file name a Linux file system takes, in bytes.
constexpr qsizetype kNameMax = 255;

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
    const QString random =
        QString::number(QRandomGenerator::global()->generate64(), 36).rightJustified(kRandomDigits, u'0');
    // The file's name in it is for the eye only: a long one is cut, at a
    // character's end, so that the temporary's name is one the file system takes.
    QString name = fi.fileName();
    const qsizetype room = kNameMax - kMark.size() - kRandomDigits - 1 - kEnd.size();
    while (QFile::encodeName(name).size() > room)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() && name[name.size() - 2].isHighSurrogate() ? 2 : 1);
    return fi.absolutePath() + u'/' + QLatin1StringView(kMark) + random + u'.' + name + QLatin1StringView(kEnd);
}

bool isTemporaryName(const QByteArray &name) {
    const qsizetype dot = kMark.size() + kRandomDigits;
    // The mark, the random part, "." and at the least one byte of a name before the end.
    if (name.size() < dot + 2 + kEnd.size() || !name.startsWith(kMark) || !name.endsWith(kEnd) || name[dot] != '.')
        return false;
    const QByteArrayView random = QByteArrayView(name).sliced(kMark.size(), kRandomDigits);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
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
