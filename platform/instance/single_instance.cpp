#include "platform/instance/single_instance.h"

#include "platform/instance/line_connection.h"
#include "platform/instance/local_socket.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A message is one line; a later start waits this long for the running one.
constexpr int kConnectMs = 1500;

QString folderKey(const QString &appFolder) {
    const QString canonical = QFileInfo(appFolder).absoluteFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// A folder of this user's, not a symbolic link, none of whose `mustBeClear`
// mode bits are set; else false with the reason in `why`.
bool privateFolder(const QString &path, mode_t mustBeClear, QString *why) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode))
        *why = QStringLiteral("it is a symbolic link");
    else if (!S_ISDIR(st.st_mode))
        *why = QStringLiteral("it is not a folder");
    else if (st.st_uid != ::geteuid())
        *why = QStringLiteral("it belongs to another user");
    else if (st.st_mode & mustBeClear)
        *why = QStringLiteral("other users may use it (mode %1)").arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    else
        return true;
    return false;
}

// The temporary folder, always an absolute path: Qt gives an empty one when
// TMPDIR names a folder that doesn't exist.
QString tempFolder() {
    const QString temp = QDir::tempPath();
    return QDir::isAbsolutePath(temp) ? temp : QStringLiteral("/tmp");
}

}  // namespace

QString SingleInstance::privateRuntimeDir(QString *error) {
    QString why;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && privateFolder(xdg, S_IWGRP | S_IWOTH, &why)) return xdg;
    // A folder of our own, private from its making; one that someone else made
    // first, or that is not private, is not used.
    const QString own = QDir(tempFolder()).filePath(QStringLiteral("wrenfield-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), S_IRWXU);
    if (privateFolder(own, S_IRWXG | S_IRWXO, &why)) return own;
    if (error) *error = QStringLiteral("%1 can't hold the socket (%2)").arg(own, why);
    return {};
}

SingleInstance::SingleInstance(QString appFolder, QString runtimeDir, QObject *parent)
    : QObject(parent), appFolder_(std::move(appFolder)) {
    if (runtimeDir.isEmpty()) runtimeDir = privateRuntimeDir(&runtimeError_);
    if (!runtimeDir.isEmpty())
        socketPath_ = QDir(runtimeDir).filePath(QStringLiteral("wrenfield-%1.sock").arg(folderKey(appFolder_)));
}

SingleInstance::~SingleInstance() {
    // The socket goes while the lock still keeps every other start from making its own.
    acceptor_.reset();
    if (listener_.valid()) {
        listener_.reset();
        QFile::remove(socketPath_);
    }
}

QString SingleInstance::lockPath() const { return QDir(appFolder_).filePath(QStringLiteral(".wrenfield.lock")); }

bool SingleInstance::handOver(const QByteArray &message, int waitMs, QString *note) const {
    if (socketPath_.isEmpty()) return false;
    // The running program answers each line once it has taken it.
    bool foreign = false;
    const bool taken = LocalSocket::sendLines(socketPath_, message, waitMs, &foreign);
    if (foreign && note)
        *note = QStringLiteral("the socket %1 is another user's: nothing was sent to it").arg(socketPath_);
    return taken;
}

SingleInstance::Outcome SingleInstance::claim(const QByteArray &message, QString *error) {
    QStringList notes;
    auto say = [&](const QString &why) {
        notes << why;
        if (error) *error = notes.join(QStringLiteral("; "));
    };
    QString foreign;
    if (!socketPath_.isEmpty() && QFileInfo::exists(socketPath_) && handOver(message, kConnectMs, &foreign))
        return Outcome::handedOver;

    QDir().mkpath(appFolder_);
    lock_ = std::make_unique<InstanceLock>(lockPath());
    QDeadlineTimer deadline(handOverBudgetMs_);
    for (;;) {
        QString why;
        const InstanceLock::Outcome got = lock_->tryTake(&why);
        if (got == InstanceLock::Outcome::taken) break;
        if (got == InstanceLock::Outcome::failed) {
            say(QStringLiteral("the lock file %1 can't be used (%2); remove it and start again").arg(lockPath(), why));
            lock_.reset();
            return Outcome::failed;
        }
        // A live process holds the folder: it may still be setting up its socket.
        if (handOver(message, kConnectMs, &foreign)) return Outcome::handedOver;
        if (deadline.hasExpired()) {
            const std::optional<InstanceLock::Owner> owner = lock_->recordedOwner();
            const QString who =
                owner ? QStringLiteral("process %1").arg(owner->pid) : QStringLiteral("another process");
            say(QStringLiteral("another Wrenfield (%1) holds %2 but does not answer; quit it, or if no Wrenfield is "
                               "running, remove %3 and start again")
                    .arg(who, appFolder_, lockPath()));
            lock_.reset();
            return Outcome::failed;
        }
        QThread::msleep(100);
    }

    if (!foreign.isEmpty()) say(foreign);
    if (socketPath_.isEmpty()) {
        say(QStringLiteral("%1: a later start will not reach this one").arg(runtimeError_));
        return Outcome::first;
    }
    // The folder is ours: a socket left by a program that died goes.
    QFile::remove(socketPath_);
    QString why;
    listener_ = LocalSocket::listen(socketPath_, &why);
    if (!listener_.valid()) {
        // The lock still keeps every other start out; they just can't hand over.
        say(QStringLiteral("the socket %1 can't be made (%2): a later start will not reach this one")
                .arg(socketPath_, why));
        return Outcome::first;
    }
    acceptor_ = std::make_unique<QSocketNotifier>(listener_.get(), QSocketNotifier::Read);
    connect(acceptor_.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    return Outcome::first;
}

void SingleInstance::accept() {
    for (;;) {
        UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or the like: the waiting start is taken a little later
                // rather than woken for at once, again and again.
                acceptor_->setEnabled(false);
                QTimer::singleShot(100, acceptor_.get(), [n = acceptor_.get()] { n->setEnabled(true); });
            }
            return;
        }
        // Only this user's own processes may hand over.
        if (!LocalSocket::peerIsThisUser(fd.get())) continue;
        new LineConnection(
            std::move(fd), readLimitMs_, kLongestLine,
            [this](const QByteArray &line) {
                if (handler_) handler_(line);
            },
            this);
    }
}
