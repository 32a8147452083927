#pragma once

#include "platform/instance/instance_lock.h"
#include "platform/instance/unique_fd.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

// One running program per data folder. The first start holds a lock file in the
// data folder (".wrenfield.lock", InstanceLock) and listens on a user-only
// local socket keyed by that folder, in a folder only this user can write to;
// a later start finds the socket, hands its message ("reopen", or the links it
// was started with, one a line) to the running program and leaves. Only a
// listener of this user is handed anything, and only this user's processes are
// heard. A line over 64 KiB, or a connection that hasn't brought its lines
// within the read limit (2 s), is dropped.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        first,       // this process runs the data folder; messages arrive through onMessage
                     // (`error` may still name a socket that could not be made)
        handedOver,  // another process runs it and has taken the message
        failed,      // neither: the lock is held but its holder does not answer, or the lock file
                     // can't be used; `error` names the file to remove
    };

    // `appFolder` is the data folder; `runtimeDir` where the socket lives
    // (privateRuntimeDir() when empty).
    SingleInstance(QString appFolder, QString runtimeDir = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the data folder's one program, or hands `message` to the one that
    // is. `error` says why on failure.
    Outcome claim(const QByteArray &message, QString *error = nullptr);

    // Called with each message a later start hands over, one line at a time.
    void onMessage(std::function<void(const QByteArray &)> handler) { handler_ = std::move(handler); }
    // How long a later start's connection may take to bring its lines.
    void setReadLimitMs(int ms) { readLimitMs_ = ms; }
    // How long a start waits for the lock's holder to answer before it gives up.
    void setHandOverBudgetMs(int ms) { handOverBudgetMs_ = ms; }

    static constexpr qsizetype kLongestLine = 64 * 1024;

    // The socket's path for this data folder (empty without a runtime folder).
    QString socketPath() const { return socketPath_; }
    QString lockPath() const;

    // A folder for the socket that only this user can write to:
    // $XDG_RUNTIME_DIR when it is this user's folder and no one else may write
    // in it; otherwise "wrenfield-<uid>" in the temporary folder, made with
    // mode 0700 and used only while it is a folder (not a link) of this user
    // with mode 0700. Empty, with the reason in `error`, when there is none.
    static QString privateRuntimeDir(QString *error = nullptr);

private:
    bool handOver(const QByteArray &message, int waitMs, QString *error) const;
    void accept();

    QString appFolder_;
    QString socketPath_;
    QString runtimeError_;
    std::unique_ptr<InstanceLock> lock_;
    UniqueFd listener_;
    std::unique_ptr<QSocketNotifier> acceptor_;
    std::function<void(const QByteArray &)> handler_;
    int readLimitMs_ = 2000;
    int handOverBudgetMs_ = 4000;
};
