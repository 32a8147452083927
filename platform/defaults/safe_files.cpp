#include "platform/defaults/safe_files.h"

#include "platform/defaults/save_reports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace SafeFiles {

BoundedRead::Result read(const QString &path, qint64 maxBytes) { return BoundedRead::whole(path, maxBytes); }

std::optional<QByteArray> readAll(const QString &path, qint64 maxBytes) {
    BoundedRead::Result r = read(path, maxBytes);
    if (!r.ok()) return std::nullopt;
    return std::move(r.bytes);
}

namespace {

QString errorText(int err) { return QString::fromLocal8Bit(strerror(err)); }

// Closes on scope exit.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// What stands at a path, without following a link: enough to tell whether
// someone replaced the file.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stampAt(int dirFd, const char *name) {
    struct stat st {};
    Stamp s;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

Stamp stampOf(const QString &path) {
    return stampAt(AT_FDCWD, QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData());
}

// Why `mode` may not be replaced, or nothing when it is a regular file.
std::optional<QString> refusal(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISLNK(mode)) return QStringLiteral("it is a symbolic link, which is not followed");
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder");
    return QStringLiteral("it is not a regular file");
}

bool writeAll(int fd, const QByteArray &bytes, QString &why) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = errorText(errno);
            return false;
        }
        if (n == 0) {
            why = QStringLiteral("only %1 of %2 bytes could be written; is the disk full?").arg(done).arg(bytes.size());
            return false;
        }
        done += n;
    }
    return true;
}

// Each file as the last save of it in this run left it: the file a held
// save may replace when saving works again. One changed since by someone
// else holds something newer than what was held.
QHash<QString, Stamp> &lastWritten() {
    static QHash<QString, Stamp> stamps;
    return stamps;
}

// "<name>.tmp-<1 to 10 digits and small letters>": 48 random bits in base 36.
const QByteArray kTemporaryInfix = ".tmp-";
constexpr qsizetype kTemporarySuffixMax = 10;

QByteArray temporaryName(const QByteArray &name) {
    // Visible beside the file, like the file itself: a left-over after a crash is plain to see.
    return name + kTemporaryInfix +
           QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36);
}

bool isTemporaryName(const QByteArray &name) {
    const qsizetype at = name.lastIndexOf(kTemporaryInfix);
    if (at <= 0) return false;
    const QByteArray suffix = name.mid(at + kTemporaryInfix.size());
    if (suffix.isEmpty() || suffix.size() > kTemporarySuffixMax) return false;
    return std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

}  // namespace

bool replaceFile(const QString &path, const QByteArray &bytes, QString &why) {
    const QFileInfo fi(path);
    const QByteArray folder = QFile::encodeName(fi.absolutePath());
    const QByteArray name = QFile::encodeName(fi.fileName());
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) {
        why = errorText(errno);
        return false;
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::fstatat(dir.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const auto no = refusal(st.st_mode)) {
            why = *no;
            return false;
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        why = errorText(errno);
        return false;
    }

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = temporaryName(name);
        fd = ::openat(dir.fd, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        why = errorText(errno);
        return false;
    }
    Fd out(fd);
    auto fail = [&](const QString &reason) {
        why = reason;
        ::unlinkat(dir.fd, temp.constData(), 0);
        return false;
    };
    if (!writeAll(out.fd, bytes, why)) return fail(why);
    if (::fchmod(out.fd, mode) != 0) return fail(errorText(errno));
    if (::fdatasync(out.fd) != 0) return fail(errorText(errno));
    if (::close(out.release()) != 0) return fail(errorText(errno));
    // Still no link or other kind of file in its place?
    if (::fstatat(dir.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        if (const auto no = refusal(st.st_mode)) return fail(*no);
    if (::renameat(dir.fd, temp.constData(), dir.fd, name.constData()) != 0) return fail(errorText(errno));
    return true;
}

bool writeAtomic(const QString &path, const QByteArray &bytes, QString *why, WriteOptions options) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString reason;
    if (!replaceFile(absolute, bytes, reason)) {
        SaveReports::Retry retry;
        if (options.keepForRetry) {
            // What is held is newer than the file as this run last saved it,
            // or else as it is now (when it can be seen at all).
            const Stamp base = lastWritten().value(absolute, stampOf(absolute));
            retry = [absolute, bytes, base](QString &stillWhy) {
                // Someone else wrote the file meanwhile: theirs is the newer one.
                const Stamp now = stampOf(absolute);
                if (base.exists && now.exists && !(now == base)) return SaveReports::RetryResult::dropped;
                if (!replaceFile(absolute, bytes, stillWhy)) return SaveReports::RetryResult::failed;
                lastWritten().insert(absolute, stampOf(absolute));
                return SaveReports::RetryResult::written;
            };
        }
        SaveReports::failed(absolute, reason, std::move(retry));
        if (why) *why = reason;
        return false;
    }
    lastWritten().insert(absolute, stampOf(absolute));
    SaveReports::succeeded(absolute);
    return true;
}

namespace {
// Removes the temporaries in `folder` of the file named `file` (of any, when empty).
int removeTemporaries(const QString &folder, const QByteArray &file) {
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return 0;
    const int listFd = ::dup(dir.fd);
    DIR *list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(list)) {
        const QByteArray name(entry->d_name);
        if (!isTemporaryName(name)) continue;
        // Of that file: its whole name before the infix ("a.json.tmp-x.tmp-y" is no temporary of "a.json").
        if (!file.isEmpty() && (name.lastIndexOf(kTemporaryInfix) != file.size() || !name.startsWith(file))) continue;
        struct stat st {};
        // Only a regular file; a link is never followed (nor is one removed).
        if (::fstatat(dir.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(dir.fd, name.constData(), 0) == 0) ++removed;
    }
    ::closedir(list);
    return removed;
}
}  // namespace

int removeLeftoverTemporaries(const QString &folder) { return removeTemporaries(folder, {}); }

int removeLeftoverTemporariesOf(const QString &path) {
    const QFileInfo fi(path);
    return removeTemporaries(fi.absolutePath(), QFile::encodeName(fi.fileName()));
}

bool copyRegularFile(const QString &from, const QString &to) {
    BoundedRead::Result error;
    Fd in(BoundedRead::openRegular(from, error));
    if (in.fd < 0) return false;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return false;
    const QByteArray target = QFile::encodeName(to);
    Fd out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.fd < 0) return false;
    bool ok = true;
    char buf[65536];
    QString why;
    for (;;) {
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(out.fd, QByteArray::fromRawData(buf, n), why)) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fchmod(out.fd, st.st_mode & 0777) == 0;
    ok = ::close(out.release()) == 0 && ok;
    if (!ok) ::unlink(target.constData());
    return ok;
}

namespace {
QString withTag(const QString &path, const QString &tag) {
    const QFileInfo fi(path);
    // "history.json" -> "history<tag>.json"; only the last suffix follows the
    // tag, so a dotted name keeps its whole base ("a.b.c.json" -> "a.b.c<tag>.json").
    const QString suffix = fi.suffix();
    const QString base = fi.completeBaseName();
    const QString name = suffix.isEmpty() ? base + tag : base + tag + QLatin1Char('.') + suffix;
    return fi.dir().filePath(name);
}

// Something (even a dangling link) has that name.
bool taken(const QString &path) { return stampOf(path).exists; }
}  // namespace

QString brokenName(const QString &path) { return withTag(path, QStringLiteral(".broken")); }

namespace {
bool sameContent(const QString &a, const QString &b) {
    BoundedRead::Result error;
    Fd fa(BoundedRead::openRegular(a, error)), fb(BoundedRead::openRegular(b, error));
    if (fa.fd < 0 || fb.fd < 0) return false;
    static constexpr ssize_t kChunk = 1 << 16;
    QByteArray ca(kChunk, Qt::Uninitialized), cb(kChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t na = ::read(fa.fd, ca.data(), kChunk);
        const ssize_t nb = ::read(fb.fd, cb.data(), kChunk);
        if (na < 0 || nb < 0 || na != nb) return false;
        if (na == 0) return true;
        if (std::memcmp(ca.constData(), cb.constData(), size_t(na)) != 0) return false;
    }
}

// The copy setAside kept of this very content, if any.
std::optional<QString> existingCopy(const QString &path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) return std::nullopt;
    const QFileInfo first(brokenName(path));
    const QString prefix = first.completeBaseName();  // "history.broken"
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    const QStringList names = fi.dir().entryList({prefix + QStringLiteral("*") + suffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QFileInfo copy(fi.dir().filePath(name));
        if (copy.size() == fi.size() && sameContent(path, copy.filePath())) return copy.filePath();
    }
    return std::nullopt;
}
}  // namespace

std::optional<QString> setAside(const QString &path, const QDateTime &now) {
    const QFileInfo fi(path);
    // Only a regular file is copied: copying a FIFO would wait for a writer.
    if (!fi.isFile()) return std::nullopt;
    if (auto copy = existingCopy(path)) return copy;
    const QString target = freeBrokenName(path, now);
    if (!copyRegularFile(path, target)) return std::nullopt;
    return target;
}

QString freeBrokenName(const QString &path, const QDateTime &now) {
    QString target = brokenName(path);
    if (taken(target)) {
        const QString stamp = QStringLiteral(".broken-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        target = withTag(path, stamp);
        for (int n = 2; taken(target); ++n) target = withTag(path, stamp + QStringLiteral("-%1").arg(n));
    }
    return target;
}

bool makePrivateFolder(const QString &path) {
    QDir d(path);
    if (d.exists()) return true;
    if (!QDir().mkpath(path)) return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool moveToFreeName(const QByteArray &from, const QByteArray &to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

}  // namespace SafeFiles
