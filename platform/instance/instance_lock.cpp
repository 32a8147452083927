/*
 * Opens the lock file without following links, checks that it is a regular file, then asks flock
 * for it without waiting. The descriptor kept in fd_ is both the lock and the sign that it is
 * held. The pid and start time inside the file name the owner, and decide who owns it only when
 * flock is unsupported. Reads and writes give explicit offsets, so the descriptor's file position
 * plays no part.
 */
#include "platform/instance/instance_lock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int err) { return QString::fromLocal8Bit(strerror(err)); }

// Stops at end of file, at a read error or once 4096 bytes are in, and returns whatever came
// before that.
QByteArray readSmall(int fd) {
    QByteArray bytes;
    char buf[256];
    for (off_t at = 0; bytes.size() < 4096;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, n);
        at += n;
    }
    return bytes;
}

// "<pid> <start time>" on the first line.
std::optional<InstanceLock::Owner> parseOwner(const QByteArray &bytes) {
    // value() gives an empty array for a missing field, so an empty file or a pid with no start
    // time fails the number parse and names no owner.
    const QList<QByteArray> fields = bytes.split('\n').value(0).simplified().split(' ');
    bool okPid = false, okStart = false;
    InstanceLock::Owner o;
    o.pid = fields.value(0).toLongLong(&okPid);
    o.startTime = fields.value(1).toLongLong(&okStart);
    if (!okPid || !okStart || o.pid <= 0) return std::nullopt;
    return o;
}

bool record(int fd) {
    const qint64 pid = ::getpid();
    // An unreadable start time is written as 0, which tryTake() later matches to whatever running
    // process has that pid.
    const QByteArray line =
        QByteArray::number(pid) + ' ' + QByteArray::number(InstanceLock::startTimeOf(pid).value_or(0)) + '\n';
    // Emptied first, or a shorter line would leave the tail of a longer old one behind it.
    if (::ftruncate(fd, 0) != 0) return false;
    return ::pwrite(fd, line.constData(), size_t(line.size()), 0) == line.size();
}

}  // namespace

std::optional<qint64> InstanceLock::startTimeOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.read(4096);
    // The name (field 2) is in parentheses and may hold anything: count from the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    // For "7 (a) b) S 1 ...", close + 2 skips the last ")" and its space, so rest[0] is "S" and
    // rest[19] is field 22.
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    // rest[0] is field 3 (the state); the start time is field 22.
    bool ok = false;
    const qint64 start = rest.value(22 - 3).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return start;
}

std::optional<InstanceLock::Owner> InstanceLock::recordedOwner() const {
    if (fd_.valid()) return parseOwner(readSmall(fd_.get()));
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    UniqueFd owned(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return parseOwner(readSmall(fd));
}

InstanceLock::Outcome InstanceLock::tryTake(QString *error) {
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return Outcome::failed;
    };
    // A flock belongs to one opening of the file, so opening it again here would run into this
    // object's own lock.
    if (fd_.valid()) return Outcome::taken;
    // Never through a symbolic link; a FIFO there neither blocks nor is used.
    UniqueFd fd(::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                       S_IRUSR | S_IWUSR));
    if (!fd.valid()) return fail(errno == ELOOP ? QStringLiteral("it is a symbolic link") : errorText(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(errorText(errno));
    if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("it is not a regular file"));

    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        // The result is ignored because the kernel lock already holds; the record only serves
        // messages here.
        record(fd.get());
        fd_ = std::move(fd);
        return Outcome::taken;
    }
    // An interrupted call counts as held, which sends SingleInstance::claim() round its retry
    // loop.
    if (errno == EWOULDBLOCK || errno == EINTR) return Outcome::held;
    if (errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) return fail(errorText(errno));
    // No flock on this file system: the recorded owner decides, by its start time.
    if (const auto owner = parseOwner(readSmall(fd.get())); owner && owner->pid != ::getpid()) {
        const std::optional<qint64> start = startTimeOf(owner->pid);
        // With "812 5000" recorded, a process 812 that started at 5000 holds the folder; one that
        // started at 9000 merely reused the id, so the lock is taken.
        if (start && (*start == owner->startTime || owner->startTime == 0)) return Outcome::held;
    }
    // Without flock the record is the only claim another start can see, so failing to write it
    // fails the take.
    if (!record(fd.get())) return fail(errorText(errno));
    fd_ = std::move(fd);
    return Outcome::taken;
}
