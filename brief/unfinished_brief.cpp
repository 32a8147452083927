#include "brief/unfinished_brief.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".writing.md");

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Flushes what was written to the file or folder at `path` to the disk.
// Nothing else than a regular file or a folder is opened (a FIFO would block).
bool sync(const QString &path, bool folder, QString &why) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        why = errorText(errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) why = errorText(errno);
    ::close(fd);
    return synced;
}

}  // namespace

namespace UnfinishedBrief {

QString pathFor(const QString &target) {
    const QFileInfo info(target);
    QString name = info.fileName();
    if (name.endsWith(QStringLiteral(".md"))) name.chop(3);
    return QDir(info.path()).filePath(name + kSuffix);
}

bool remove(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    return ::lstat(name.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(name.constData()) == 0;
}

int removeLeftovers(const QString &folder) {
    const QDir dir(folder);
    int removed = 0;
    const QStringList names =
        dir.entryList({QStringLiteral("briefing-*") + kSuffix}, QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &name : names)
        if (remove(dir.filePath(name))) ++removed;
    return removed;
}

bool putInPlace(const QString &path, const QString &target, QString &why) {
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(target);
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            why = QStringLiteral("it is a symbolic link, which is not followed");
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            why = QStringLiteral("it is not a regular file");
            return false;
        }
    }
    if (::lstat(from.constData(), &st) == 0 && S_ISREG(st.st_mode) && !sync(path, false, why)) return false;
    if (::rename(from.constData(), to.constData()) != 0) {
        why = errorText(errno);
        return false;
    }
    QString ignored;  // the brief is in place; a folder that cannot be flushed changes nothing of that
    sync(QFileInfo(target).absolutePath(), true, ignored);
    return true;
}

}  // namespace UnfinishedBrief
