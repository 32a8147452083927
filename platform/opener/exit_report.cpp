#include "platform/opener/exit_report.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the program given after the pipe's path, then writes its exit status
// into the pipe when the pipe is still there. Opened for reading and writing,
// a pipe never blocks the opening; the check keeps a pipe gone from becoming a
// plain file.
constexpr char kWrapper[] =
    "p=$1; shift; \"$@\"; s=$?; if [ -p \"$p\" ]; then printf '%s\\n' \"$s\" 1<>\"$p\"; fi; exit \"$s\"";

}  // namespace

std::unique_ptr<ExitReport> ExitReport::make(Ended ended, QString *error) {
    // In the user's own runtime folder: the wrapper may outlive the report, and
    // the pipe's path is named on its command line; in a folder others can
    // write to, another user could put a pipe or a link of theirs there.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        if (error) *error = QStringLiteral("no runtime folder of the user's own");
        return nullptr;
    }
    auto dir = std::make_unique<QTemporaryDir>(runtime + QStringLiteral("/wrenfield-exit-XXXXXX"));
    if (!dir->isValid()) {
        if (error) *error = dir->errorString();
        return nullptr;
    }
    const QByteArray pipe = QFile::encodeName(dir->filePath(QStringLiteral("exit")));
    // Read and write ends both ours: no writer come and gone reads as an end.
    int fd = -1;
    if (::mkfifo(pipe.constData(), 0600) != 0 || (fd = ::open(pipe.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (error) *error = QString::fromLocal8Bit(::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<ExitReport>(new ExitReport(std::move(dir), pipe, fd, std::move(ended)));
}

ExitReport::ExitReport(std::unique_ptr<QTemporaryDir> dir, QByteArray pipe, int fd, Ended ended)
    : dir_(std::move(dir)), pipe_(std::move(pipe)), fd_(fd), ended_(std::move(ended)),
      said_(new QSocketNotifier(fd, QSocketNotifier::Read)) {
    QObject::connect(said_, &QSocketNotifier::activated, [this] { read(); });
}

ExitReport::~ExitReport() {
    said_->setEnabled(false);
    said_->deleteLater();
    ::close(fd_);
}

QList<QByteArray> ExitReport::wrap(const QList<QByteArray> &argv) const {
    return QList<QByteArray>{"/bin/sh", "-c", kWrapper, "sh", pipe_} + argv;
}

void ExitReport::read() {
    char buffer[64];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return;  // EAGAIN, EINTR: the notifier asks again
    got_.append(buffer, n);
    const qsizetype end = got_.indexOf('\n');
    if (end < 0) return;
    said_->setEnabled(false);
    bool number = false;
    const int status = got_.left(end).toInt(&number);
    if (Ended ended = std::move(ended_)) ended(number && status == 0);  // may delete this
}
