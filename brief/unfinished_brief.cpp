#include "brief/unfinished_brief.h"

#include "platform/defaults/safe_files.h"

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

// Flushes the folder's entries (a rename in it) to the disk.
bool syncFolder(const QString &path, QString &why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY);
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

bool putInPlace(const QByteArray &brief, const QString &target, QString &why) {
    const QByteArray to = QFile::encodeName(target);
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
    // A failed save is not held for later: the run failed, and a later save
    // would bring its brief back over what came since.
    if (!SafeFiles::writeAtomic(target, brief, &why, {.keepForRetry = false})) return false;
    QString ignored;  // the brief is in place; a folder that cannot be flushed changes nothing of that
    syncFolder(QFileInfo(target).absolutePath(), ignored);
    return true;
}

}  // namespace UnfinishedBrief
