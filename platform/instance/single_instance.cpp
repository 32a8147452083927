#include "platform/instance/single_instance.h"

#include "platform/instance/line_connection.h"
#include "platform/instance/local_socket.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

#include <cerrno>

namespace {

// A message is one line; a later start waits this long for the running one.
constexpr int kConnectMs = 1500;
constexpr int kRetryBudgetMs = 4000;

QString folderKey(const QString &appFolder) {
    const QString canonical = QFileInfo(appFolder).absoluteFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

QString SingleInstance::defaultRuntimeDir() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return xdg;
    return QDir::tempPath();
}

SingleInstance::SingleInstance(QString appFolder, QString runtimeDir, QObject *parent)
    : QObject(parent), appFolder_(std::move(appFolder)) {
    if (runtimeDir.isEmpty()) runtimeDir = defaultRuntimeDir();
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

bool SingleInstance::handOver(const QByteArray &message, int waitMs) const {
    // The running program answers each line once it has taken it.
    return LocalSocket::sendLines(socketPath_, message, waitMs);
}

SingleInstance::Outcome SingleInstance::claim(const QByteArray &message, QString *error) {
    auto say = [&](const QString &why) {
        if (error) *error = why;
    };
    if (QFileInfo::exists(socketPath_) && handOver(message, kConnectMs)) return Outcome::handedOver;

    QDir().mkpath(appFolder_);
    lock_ = std::make_unique<QLockFile>(QDir(appFolder_).filePath(QStringLiteral(".wrenfield.lock")));
    lock_->setStaleLockTime(0);  // a lock whose process is gone is stale at once
    QDeadlineTimer deadline(kRetryBudgetMs);
    while (!lock_->tryLock(0)) {
        if (lock_->error() != QLockFile::LockFailedError) {
            say(QStringLiteral("the lock file in %1 can't be made").arg(appFolder_));
            lock_.reset();
            return Outcome::failed;
        }
        // Another start holds the folder: it may still be setting up its socket.
        if (handOver(message, kConnectMs)) return Outcome::handedOver;
        if (deadline.hasExpired()) {
            qint64 pid = 0;
            QString host, app;
            lock_->getLockInfo(&pid, &host, &app);
            say(QStringLiteral("another Wrenfield (process %1) holds %2 but does not answer").arg(pid).arg(appFolder_));
            lock_.reset();
            return Outcome::failed;
        }
        QThread::msleep(100);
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
