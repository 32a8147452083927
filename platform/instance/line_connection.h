#pragma once

#include "platform/instance/unique_fd.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// One accepted connection that brings lines: each complete line is answered
// "ok" and handed on, unless it is longer than `longestLine`. The connection is
// cut, and an unfinished line dropped with it, when the sender floods past
// `longestLine` without a line end or hasn't finished within `readLimitMs`; it
// closes when the sender does. It deletes itself once closed.
class LineConnection final : public QObject {
    Q_OBJECT

public:
    LineConnection(UniqueFd fd, int readLimitMs, qsizetype longestLine, std::function<void(const QByteArray &)> deliver,
                   QObject *parent);
    ~LineConnection() override;

private:
    void read();
    bool takeLines();
    bool flush();
    void close();

    UniqueFd fd_;  // declared first: closed after the notifiers that watch it are gone
    std::unique_ptr<QSocketNotifier> reader_;
    std::unique_ptr<QSocketNotifier> writer_;
    qsizetype longestLine_;
    std::function<void(const QByteArray &)> deliver_;
    QByteArray in_;
    QByteArray out_;
    bool ending_ = false;
};
