#include "platform/instance/line_connection.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>

#include <cerrno>

LineConnection::LineConnection(UniqueFd fd, int readLimitMs, qsizetype longestLine,
                               std::function<void(const QByteArray &)> deliver, QObject *parent)
    : QObject(parent),
      fd_(std::move(fd)),
      reader_(std::make_unique<QSocketNotifier>(fd_.get(), QSocketNotifier::Read)),
      writer_(std::make_unique<QSocketNotifier>(fd_.get(), QSocketNotifier::Write)),
      longestLine_(longestLine),
      deliver_(std::move(deliver)) {
    writer_->setEnabled(false);
    connect(reader_.get(), &QSocketNotifier::activated, this, &LineConnection::read);
    connect(writer_.get(), &QSocketNotifier::activated, this, [this] {
        if (!flush() || (ending_ && out_.isEmpty())) close();
    });
    // A sender that hasn't brought its lines in time is cut off.
    QTimer::singleShot(readLimitMs, this, &LineConnection::close);
}

LineConnection::~LineConnection() = default;

void LineConnection::read() {
    char chunk[16 * 1024];
    // One read per wake-up, so a sender that never stops can't hold up the
    // event loop (and with it the read limit).
    const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, 0);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) close();
        return;
    }
    if (n == 0) {
        // The sender is done; what it left of an unfinished line is dropped,
        // and the connection closes once the answers are out.
        in_.clear();
        ending_ = true;
        reader_->setEnabled(false);
        if (out_.isEmpty()) close();
        return;
    }
    in_.append(chunk, n);
    if (!takeLines()) return;
    // A sender that floods without a line end is dropped.
    if (in_.size() > longestLine_ + 1) close();
}

// Answers and hands on each complete line; false once this connection is gone.
bool LineConnection::takeLines() {
    QPointer<LineConnection> alive(this);
    // A handler that runs an event loop must not bring this back in.
    reader_->setEnabled(false);
    qsizetype start = 0;
    for (qsizetype end; (end = in_.indexOf('\n', start)) >= 0; start = end + 1) {
        out_ += "ok\n";
        if (!flush()) {
            close();
            return false;
        }
        if (end - start > longestLine_) continue;  // too long: answered but dropped
        if (deliver_) deliver_(in_.mid(start, end - start));
        if (!alive) return false;
    }
    in_.remove(0, start);
    reader_->setEnabled(fd_.valid());
    return fd_.valid();
}

// Sends the waiting answers as far as the socket takes them; false when the
// sender has gone.
bool LineConnection::flush() {
    while (!out_.isEmpty()) {
        const ssize_t n = ::send(fd_.get(), out_.constData(), size_t(out_.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0) return false;
        out_.remove(0, n);
    }
    writer_->setEnabled(!out_.isEmpty());
    return true;
}

void LineConnection::close() {
    if (!fd_.valid()) return;
    reader_->setEnabled(false);
    writer_->setEnabled(false);
    fd_.reset();
    in_.clear();
    out_.clear();
    deleteLater();
}
