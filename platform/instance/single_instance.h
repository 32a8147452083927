#pragma once

#include "platform/instance/unique_fd.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QSocketNotifier;

// One running program per data folder. The first start holds a lock file in the
// data folder and listens on a user-only local socket keyed by that folder; a
// later start finds the socket, hands its message ("reopen", or the links it
// was started with, one a line) to the running program and leaves. A line over
// 64 KiB, or a connection that hasn't brought its lines within the read limit
// (2 s), is dropped.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        first,       // this process runs the data folder; messages arrive through onMessage
                     // (`error` may still name a socket that could not be made)
        handedOver,  // another process runs it and has taken the message
        failed,      // neither: the lock is held but its holder does not answer, or the socket can't be made
    };

    // `appFolder` is the data folder; `runtimeDir` where the socket lives
    // ($XDG_RUNTIME_DIR, else the temporary folder when empty).
    SingleInstance(QString appFolder, QString runtimeDir = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the data folder's one program, or hands `message` to the one that
    // is. `error` says why on failure.
    Outcome claim(const QByteArray &message, QString *error = nullptr);

    // Called with each message a later start hands over, one line at a time.
    void onMessage(std::function<void(const QByteArray &)> handler) { handler_ = std::move(handler); }
    // How long a later start's connection may take to bring its lines.
    void setReadLimitMs(int ms) { readLimitMs_ = ms; }

    static constexpr qsizetype kLongestLine = 64 * 1024;

    // The socket's path for this data folder.
    QString socketPath() const { return socketPath_; }

    static QString defaultRuntimeDir();

private:
    bool handOver(const QByteArray &message, int waitMs) const;
    void accept();

    QString appFolder_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    UniqueFd listener_;
    std::unique_ptr<QSocketNotifier> acceptor_;
    std::function<void(const QByteArray &)> handler_;
    int readLimitMs_ = 2000;
};
