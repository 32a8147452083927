#include "brief/run_processes.h"

#include "brief/pinned_signal.h"
#include "brief/proc_table.h"
#include "brief/text_files.h"
#include "platform/defaults/bounded_read.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 kRecordLimit = 256 * 1024;
// A report longer than this is no report (a run of more than ~40,000 processes).
constexpr qsizetype kLineLimit = 1 << 20;

long long nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

RunProcesses::RunProcesses(QString record) : record_(std::move(record)) {}

RunProcesses::~RunProcesses() {
    notifier_.reset();
    if (programEnd_ >= 0) ::close(programEnd_);
    if (keeperEnd_ >= 0) ::close(keeperEnd_);
}

bool RunProcesses::open() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    programEnd_ = pair[0];
    keeperEnd_ = pair[1];
    return true;
}

void RunProcesses::begin(pid_t keeper) {
    if (keeperEnd_ >= 0) ::close(keeperEnd_);
    keeperEnd_ = -1;
    if (const auto e = ProcTable::read(keeper)) keeper_ = {keeper, e->start};
    notifier_ = std::make_unique<QSocketNotifier>(programEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read(); });
    writeRecord();
}

void RunProcesses::read() {
    char buf[16384];
    const ssize_t n = ::recv(programEnd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        notifier_.reset();  // the keeper is gone; its process object says how it ended
        return;
    }
    inbox_.append(buf, qsizetype(n));
    bool changed = false;
    for (qsizetype end; (end = inbox_.indexOf('\n')) >= 0; inbox_.remove(0, end + 1))
        changed = take(inbox_.left(end)) || changed;
    if (inbox_.size() > kLineLimit) inbox_.clear();
    if (changed && !finished_) writeRecord();  // once for all the reports read now
}

bool RunProcesses::take(const QByteArray &line) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.first() != "held" || fields.size() % 2 != 1) return false;
    std::vector<Held> held;
    for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
        bool pidOk = false, startOk = false;
        const int pid = fields[i].toInt(&pidOk);
        const unsigned long long start = fields[i + 1].toULongLong(&startOk);
        if (!pidOk || !startOk || pid <= 1) return false;
        held.push_back({pid_t(pid), start});
    }
    held_ = std::move(held);
    return true;
}

void RunProcesses::send(const char *command) {
    if (programEnd_ < 0) return;
    const QByteArray line = QByteArray(command) + '\n';
    [[maybe_unused]] const ssize_t n = ::send(programEnd_, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
}

void RunProcesses::stop() { send("stop"); }

void RunProcesses::kill() { send("kill"); }

bool RunProcesses::waitForKeeper(int ms) {
    if (programEnd_ < 0) return true;
    notifier_.reset();
    // What the keeper still says is read (and dropped), so that it never
    // waits on a full socket; its end closes when it ends.
    const long long until = nowMs() + ms;
    for (;;) {
        pollfd fd{programEnd_, POLLIN, 0};
        const long long left = until - nowMs();
        if (left < 0) return false;
        if (::poll(&fd, 1, int(left)) < 0 && errno != EINTR) return false;
        char buf[16384];
        const ssize_t n = ::recv(programEnd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
}

void RunProcesses::killHeld() {
    for (const Held &h : held_) PinnedSignal::send(h.pid, h.start, SIGKILL);
}

void RunProcesses::finish() {
    finished_ = true;
    notifier_.reset();
    if (programEnd_ >= 0) ::close(programEnd_);
    programEnd_ = -1;
    QFile::remove(record_);
}

void RunProcesses::writeRecord() const {
    QByteArray text = "boot " + QByteArray::fromStdString(ProcTable::bootId()) + '\n';
    if (keeper_.pid > 0) text += QByteArray::number(keeper_.pid) + ' ' + QByteArray::number(keeper_.start) + '\n';
    for (const Held &h : held_) text += QByteArray::number(h.pid) + ' ' + QByteArray::number(h.start) + '\n';
    BriefText::writeRegular(record_, text);
}

int RunProcesses::stopLeftovers(const QString &record) {
    const BoundedRead::Result read = BoundedRead::whole(record, kRecordLimit);
    if (read.status == BoundedRead::Result::Status::missing) return 0;
    int stopped = 0;
    const QList<QByteArray> lines = read.bytes.split('\n');
    // Start times count from the boot: after another boot they name nothing.
    const std::string boot = ProcTable::bootId();
    if (read.ok() && !lines.isEmpty() && !boot.empty() && lines.first() == "boot " + QByteArray::fromStdString(boot)) {
        // The keeper first, when it still runs: nothing more comes under it,
        // and what it held is listed after it.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].split(' ');
            if (fields.size() != 2) continue;
            bool pidOk = false, startOk = false;
            const long long pid = fields[0].toLongLong(&pidOk);
            const unsigned long long start = fields[1].toULongLong(&startOk);
            if (!pidOk || !startOk || pid <= 1 || pid == ::getpid()) continue;
            const auto e = ProcTable::read(pid_t(pid));
            if (e && !e->ended() && PinnedSignal::send(pid_t(pid), start, SIGKILL)) ++stopped;
        }
    }
    QFile::remove(record);
    return stopped;
}
