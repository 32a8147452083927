#include "brief/run_processes.h"

#include "brief/background_writes.h"
#include "brief/pinned_signal.h"
#include "brief/proc_table.h"
#include "platform/defaults/bounded_read.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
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
// The shortest time between two writes of the record.
constexpr int kRecordGapMs = 1000;
// How long a start waits for a keeper of a crashed program's run to kill it.
constexpr int kKeeperEndMs = 5000;
// How long a start waits for this program's own writes of a record.
constexpr int kRecordWaitMs = 5000;

long long nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// "PID START" of a process above pid 1; none for anything else.
std::optional<RunProcesses::Held> heldFrom(const QByteArray &pidText, const QByteArray &startText) {
    bool pidOk = false, startOk = false;
    const int pid = pidText.toInt(&pidOk);
    const unsigned long long start = startText.toULongLong(&startOk);
    if (!pidOk || !startOk || pid <= 1) return std::nullopt;
    return RunProcesses::Held{pid_t(pid), start};
}

}  // namespace

RunProcesses::RunProcesses(QString record) : record_(std::move(record)) {
    recordLater_.setSingleShot(true);
    QObject::connect(&recordLater_, &QTimer::timeout, [this] {
        if (!finished_ && grown()) writeRecord();
    });
}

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
    bool grew = false;
    for (;;) {
        char buf[16384];
        const ssize_t n = ::recv(programEnd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
            notifier_.reset();  // the keeper is gone; its process object says how it ended
            break;
        }
        inbox_.append(buf, qsizetype(n));
        for (qsizetype end; (end = inbox_.indexOf('\n')) >= 0; inbox_.remove(0, end + 1))
            grew = take(inbox_.left(end)) || grew;
        if (inbox_.size() > kLineLimit) inbox_.clear();
    }
    if (!grew || finished_ || !grown()) return;
    // Once for all the reports read now, and not within a second of the last write.
    const long long since = nowMs() - recordedAtMs_;
    if (since >= kRecordGapMs)
        writeRecord();
    else if (!recordLater_.isActive())
        recordLater_.start(int(kRecordGapMs - since));
}

void RunProcesses::hearAll() {
    if (programEnd_ >= 0) read();
}

bool RunProcesses::take(const QByteArray &line) {
    const QList<QByteArray> fields = line.split(' ');
    const QByteArray &word = fields.first();
    if (word == "held") {
        if (fields.size() % 2 != 1) return false;
        std::vector<Held> held;
        for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
            const auto h = heldFrom(fields[i], fields[i + 1]);
            if (!h) return false;
            held.push_back(*h);
        }
        held_ = std::move(held);
        return true;
    }
    if (word == "script" && fields.size() == 3) {
        const auto h = heldFrom(fields[1], fields[2]);
        if (!h) return false;
        script_ = *h;
        return true;
    }
    if (word == "ended" && fields.size() == 3 && (fields[1] == "exit" || fields[1] == "signal")) {
        bool ok = false;
        const int code = fields[2].toInt(&ok);
        if (!ok) return false;
        ending_ = Ending{fields[1] == "signal", code};
        return true;
    }
    if (word == "left" && fields.size() >= 4) {
        const auto h = heldFrom(fields[1], fields[2]);
        if (!h) return false;
        // The name is the rest of the line: a process name may hold blanks.
        left_.push_back(
            {h->pid, QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3))});
        return true;
    }
    return false;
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
    // The script's group holds what it started since the keeper's last report:
    // the script shares the program's session (the keeper only made it a group).
    if (script_.pid > 0) PinnedSignal::killGroup(script_.pid, ::getsid(0));
}

void RunProcesses::finish() {
    finished_ = true;
    recordLater_.stop();
    notifier_.reset();
    if (programEnd_ >= 0) ::close(programEnd_);
    programEnd_ = -1;
    BackgroundWrites::remove(record_);
}

bool RunProcesses::grown() const {
    if (script_.pid > 0 && !scriptRecorded_) return true;
    return std::any_of(held_.begin(), held_.end(), [this](const Held &h) {
        return std::find(recorded_.begin(), recorded_.end(), h) == recorded_.end();
    });
}

void RunProcesses::writeRecord() {
    recordedAtMs_ = nowMs();
    recorded_ = held_;
    scriptRecorded_ = script_.pid > 0;
    QByteArray text = "boot " + QByteArray::fromStdString(ProcTable::bootId()) + '\n';
    if (keeper_.pid > 0) text += QByteArray::number(keeper_.pid) + ' ' + QByteArray::number(keeper_.start) + '\n';
    if (script_.pid > 0)
        text += "group " + QByteArray::number(script_.pid) + ' ' + QByteArray::number(::getsid(0)) + '\n';
    for (const Held &h : held_) text += QByteArray::number(h.pid) + ' ' + QByteArray::number(h.start) + '\n';
    BackgroundWrites::write(record_, text);
}

int RunProcesses::stopLeftovers(const QString &record) {
    BackgroundWrites::waitAll(kRecordWaitMs);  // a record this program itself still writes or removes
    const BoundedRead::Result read = BoundedRead::whole(record, kRecordLimit);
    if (read.status == BoundedRead::Result::Status::missing) return 0;
    int stopped = 0;
    const QList<QByteArray> lines = read.bytes.split('\n');
    // Start times count from the boot: after another boot they name nothing.
    const std::string boot = ProcTable::bootId();
    if (read.ok() && !lines.isEmpty() && !boot.empty() && lines.first() == "boot " + QByteArray::fromStdString(boot)) {
        // The keeper first, then the script's group, then what the keeper held.
        std::optional<Held> keeper;
        pid_t group = 0, session = 0;
        std::vector<Held> running;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].split(' ');
            if (fields.size() == 3 && fields[0] == "group") {
                group = pid_t(fields[1].toInt());
                session = pid_t(fields[2].toInt());
                continue;
            }
            if (fields.size() != 2) continue;
            const auto h = heldFrom(fields[0], fields[1]);
            if (!h || h->pid == ::getpid()) continue;
            const auto e = ProcTable::read(h->pid);
            const bool runs = e && !e->ended() && e->start == h->start;
            if (i == 1 && runs) keeper = *h;
            if (runs) running.push_back(*h);
        }
        stopped = int(running.size());
        // A keeper that still runs stops the run itself, what it never
        // reported included (it walks its tree): it is asked to kill at once.
        if (keeper) PinnedSignal::sendAndWait(keeper->pid, keeper->start, SIGUSR1, kKeeperEndMs);
        // What is left, before the keeper: once the keeper is gone, what it
        // held comes under no one who would stop it.
        for (const Held &h : running)
            if (!keeper || h.pid != keeper->pid) PinnedSignal::send(h.pid, h.start, SIGKILL);
        if (group > 1)
            for (const pid_t pid : PinnedSignal::killGroup(group, session))
                if (std::none_of(running.begin(), running.end(), [pid](const Held &h) { return h.pid == pid; }))
                    ++stopped;
        if (keeper) PinnedSignal::send(keeper->pid, keeper->start, SIGKILL);
    }
    QFile::remove(record);
    return stopped;
}
