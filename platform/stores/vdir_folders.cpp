/*
 * Builds a new collection folder out of sight and moves it into place when complete, and clears
 * away what an interrupted write left. makeCollection() fills and flushes a temporary folder
 * before the move, and removes it again if a later step fails. removeLeftovers() finds such
 * folders by the shape of their names, so both depend on the same naming. The removals work
 * relative to open folder descriptors, not on full paths.
 */
#include "platform/stores/vdir_folders.h"
#include "platform/defaults/safe_files.h"

#include "platform/calstore/atomic_write.h"
#include "platform/calstore/refuse.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// The names in the open folder `dir`, without "." and "..".
QList<QByteArray> entries(int dir) {
    QList<QByteArray> names;
    // closedir() also closes the descriptor it was given, so it gets a copy and the caller's stays
    // open. The two share one read position: a second listing through the same descriptor would
    // start at the end.
    const int listFd = ::dup(dir);
    DIR *list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return names;
    }
    while (const dirent *entry = ::readdir(list)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names.append(name);
    }
    ::closedir(list);
    return names;
}

bool isRegularFile(int dir, const QByteArray &name) {
    struct stat st {};
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Removes the folder `name` in `parent` that a new collection was being written
// into: its regular files, then the folder, which stays when anything else is in it.
bool removeUnfinished(int parent, const QByteArray &name) {
    {
        // O_NOFOLLOW makes the open fail if the name has become a link since it was looked at. The
        // block closes the folder before it is removed.
        const Fd dir(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.fd < 0) return false;
        for (const QByteArray &file : entries(dir.fd))
            if (isRegularFile(dir.fd, file)) ::unlinkat(dir.fd, file.constData(), 0);
    }
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

// Removes the writer's temporary files from the collection folder `name` in `parent`.
int removeTemporaries(int parent, const QByteArray &name) {
    const Fd dir(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) return 0;
    int removed = 0;
    for (const QByteArray &file : entries(dir.fd))
        if (isTemporaryName(file) && isRegularFile(dir.fd, file) && ::unlinkat(dir.fd, file.constData(), 0) == 0)
            ++removed;
    return removed;
}

bool syncFolder(const QByteArray &path) {
    const Fd dir(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.fd >= 0 && ::fsync(dir.fd) == 0;
}

}  // namespace

namespace VdirFolders {

std::optional<QString> makeCollection(const QString &root, const QString &name, const QList<File> &files,
                                      QString *error) {
    const QString rootDir = QDir::cleanPath(root);
    const QString base = rootDir + u'/';
    const QByteArray rootPath = QFile::encodeName(rootDir);
    QByteArray hidden;
    int made = -1;
    // Only a name already in use is worth another try with a new one, 16 at most; any other error
    // would come again.
    for (int attempt = 0; attempt < 16 && made != 0; ++attempt) {
        hidden = QFile::encodeName(temporaryBeside(base + name));
        made = ::mkdir(hidden.constData(), 0777);
        if (made != 0 && errno != EEXIST) break;
    }
    if (made != 0) {
        refuse(error, QStringLiteral("Couldn't create a folder in %1: %2").arg(rootDir, reason(errno)));
        return std::nullopt;
    }
    // Callers put the reason into words before this runs, so the system calls of the cleanup can't
    // change the errno it came from.
    auto fail = [&](const QString &why) -> std::optional<QString> {
        const Fd parent(::open(rootPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent.fd >= 0) removeUnfinished(parent.fd, hidden.mid(hidden.lastIndexOf('/') + 1));
        refuse(error, why);
        return std::nullopt;
    };
    const QString hiddenPath = QFile::decodeName(hidden);
    for (const File &f : files) {
        QString why;
        if (!writeFileAtomically(hiddenPath + u'/' + f.name, f.bytes, &why))
            return fail(QStringLiteral("Couldn't write the new calendar's %1 in %2: %3").arg(f.name, rootDir, why));
    }
    // The folder's entries are flushed before the move; otherwise a power cut could leave the
    // final name on a folder that lacks files.
    if (!syncFolder(hidden))
        return fail(QStringLiteral("Couldn't write the new calendar in %1: %2").arg(rootDir, reason(errno)));
    // These three errors count as a name taken: with "Work" and "Work-2" there, the third turn
    // tries "Work-3". Any other error ends the loop and removes the temporary folder.
    for (int n = 1;; ++n) {
        const QString target = base + (n == 1 ? name : name + u'-' + QString::number(n));
        if (SafeFiles::moveToFreeName(hidden, QFile::encodeName(target))) {
            // Flushes the move itself. The collection already stands under its name, so the result
            // of this flush doesn't change the answer.
            syncFolder(rootPath);
            return target;
        }
        if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR)
            return fail(QStringLiteral("Couldn't create the folder %1: %2").arg(target, reason(errno)));
    }
}

int removeLeftovers(const QString &root) {
    const Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return 0;
    int removed = 0;
    for (const QByteArray &name : entries(dir.fd)) {
        struct stat st {};
        // The entry itself is looked at, so a link to a folder is no folder here and is skipped.
        if (::fstatat(dir.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        // An unfinished folder with three files adds 1, three temporary files in a collection add
        // 3. Other hidden folders are not entered.
        if (isTemporaryName(name))
            removed += removeUnfinished(dir.fd, name) ? 1 : 0;
        else if (!name.startsWith('.'))
            removed += removeTemporaries(dir.fd, name);
    }
    return removed;
}

}  // namespace VdirFolders
