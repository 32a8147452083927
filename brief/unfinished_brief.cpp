#include "brief/unfinished_brief.h"

#include "brief/background_writes.h"
#include "model/file_limits.h"
#include "platform/defaults/bounded_read.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".writing.md");
const QString kGone = QStringLiteral(".gone-");  // a folder moved aside before its removal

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

bool clear(const QString &path, FolderGoes goes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(name.constData()) == 0;
    // A folder may hold much: it goes aside at once, and goes off the UI thread.
    for (int tries = 0; tries < 16; ++tries) {
        const QString aside =
            path + kGone + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 16);
        if (SafeFiles::moveToFreeName(name, QFile::encodeName(aside))) {
            if (goes == FolderGoes::now) BackgroundWrites::removeTree(aside);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

int removeLeftovers(const QString &folder) {
    const QDir dir(folder);
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden;
    int cleared = 0;
    for (const QString &name : dir.entryList({QStringLiteral("briefing-*") + kSuffix}, all))
        if (clear(dir.filePath(name))) ++cleared;
    for (const QString &name : dir.entryList({QStringLiteral("briefing-*") + kSuffix + kGone + QLatin1Char('*')}, all))
        BackgroundWrites::removeTree(dir.filePath(name));
    return cleared;
}

bool placedBefore(const QString &target) {
    const BoundedRead::Result run =
        BoundedRead::whole(pathFor(target), FileLimits::briefBytes, BoundedRead::Links::refuse);
    if (!run.ok() || run.bytes.isEmpty()) return false;
    const BoundedRead::Result placed = BoundedRead::whole(target, FileLimits::briefBytes, BoundedRead::Links::refuse);
    return placed.ok() && placed.bytes == run.bytes;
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
