#include "platform/instance/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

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

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QByteArray &message, int waitMs) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(waitMs)) return false;
    socket.write(message + '\n');
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(waitMs)) return false;
    // The running program answers each line once it has taken it.
    const qsizetype lines = message.count('\n') + 1;
    QByteArray answers;
    while (answers.count('\n') < lines) {
        if (!socket.waitForReadyRead(waitMs)) return false;
        answers += socket.readAll();
    }
    return answers.startsWith("ok");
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
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        // The lock still keeps every other start out; they just can't hand over.
        say(QStringLiteral("the socket %1 can't be made (%2): a later start will not reach this one")
                .arg(socketPath_, server_->errorString()));
        return Outcome::first;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Outcome::first;
}

void SingleInstance::accept() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that hasn't brought its lines in time is cut off; what it
        // sent of an unfinished line is dropped with it.
        QTimer::singleShot(readLimitMs_, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine();
                line.chop(1);
                socket->write("ok\n");
                socket->flush();
                if (line.size() > kLongestLine) continue;  // over 64 KiB: dropped
                if (handler_) handler_(line);
            }
            // A sender that floods without a line end is dropped.
            if (socket->bytesAvailable() > kLongestLine + 1) socket->abort();
        });
    }
}
