#include "brief/run_processes.h"

#include "brief/background_writes.h"
#include "brief/pinned_signal.h"
#include "brief/proc_table.h"
#include "platform/defaults/bounded_read.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A report longer than this is no report (a run of more than ~40,000 processes).
constexpr qsizetype kLineLimit = 1 << 20;
// The longest record this program writes: its first lines, and the processes of one report.
constexpr qint64 kRecordLimit = kLineLimit + 4096;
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

// "WORD PID START NAME": a process and its name, the rest of the line (a
// process name may hold blanks); none for anything else.
std::optional<RunProcesses::Left> namedFrom(const QByteArray &line, const QList<QByteArray> &fields) {
    if (fields.size() < 4) return std::nullopt;
    const auto h = heldFrom(fields[1], fields[2]);
    if (!h) return std::nullopt;
    return RunProcesses::Left{h->pid,
                              QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3))};
}

// What could not be stopped, named; a process that ended meanwhile by itself
// (its name read before the look that finds it still running) is left out.
std::vector<RunProcesses::Left> named(const std::vector<PinnedSignal::Pinned> &processes) {
    std::vector<RunProcesses::Left> out;
    for (const PinnedSignal::Pinned &p : processes) {
        if (std::any_of(out.begin(), out.end(), [&](const RunProcesses::Left &l) { return l.pid == p.pid; }))
            continue;
        const std::string name = ProcTable::name(p.pid);
        const auto now = ProcTable::read(p.pid);
        if (now && now->start == p.start && !now->ended()) out.push_back({p.pid, QString::fromStdString(name)});
    }
    return out;
}

// A folder where the record belongs keeps the runs' processes from being
// recorded: said once, on stderr. Runs go on.
void sayWhenFolder(const QString &record) {
    static std::atomic<bool> said = false;
    struct stat st;
    if (::lstat(QFile::encodeName(record).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (said.exchange(true)) return;
    std::fprintf(stderr,
                 "wrenfield: %s is a folder, so the processes of a brief run are not recorded and a start after "
                 "a crash cannot stop what a run left running; remove the folder to have them recorded\n",
                 qPrintable(record));
}

// The run's mark as its processes carry it: "NAME=VALUE"; none without a value.
std::string markEntry(const QByteArray &mark) {
    return mark.isEmpty() ? std::string() : std::string(RunProcesses::markName) + '=' + mark.toStdString();
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return fd >= 0 && ::poll(&p, 1, 0) > 0;
}

}  // namespace

RunProcesses::RunProcesses(QString record) : record_(std::move(record)) {
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    mark_ = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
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
    sayWhenFolder(record_);
    writeRecord();
}

bool RunProcesses::receive(bool &grew) {
    for (;;) {
        char buf[16384];
        const ssize_t n = ::recv(programEnd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        if (n <= 0) return false;
        inbox_.append(buf, qsizetype(n));
        // A line whose end came in the read that took it past the limit is no report either.
        for (qsizetype end; (end = inbox_.indexOf('\n')) >= 0; inbox_.remove(0, end + 1))
            grew = (end <= kLineLimit && take(inbox_.left(end))) || grew;
        if (inbox_.size() > kLineLimit) inbox_.clear();
    }
}

void RunProcesses::read() {
    bool grew = false;
    if (!receive(grew)) notifier_.reset();  // the keeper is gone; its process object says how it ended
    if (!grew || finished_ || !grown()) return;
    // Once for all the reports read now, and not within a second of the last
    // write; but the script's group at once, from the script's first moment:
    // what it starts there is stopped by a start after a crash of both the
    // program and the keeper.
    const long long since = nowMs() - recordedAtMs_;
    if (since >= kRecordGapMs || (script_.pid > 0 && !scriptRecorded_))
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
    if (word == "left" || word == "writing") {
        const auto l = namedFrom(line, fields);
        if (l) (word == "left" ? left_ : writersAtEnd_).push_back(*l);
        return false;
    }
    if (word == "brief" && fields.size() >= 2) {
        briefAtEnd_ = line.mid(6);
        return false;
    }
    if (word == "killed" && fields.size() == 1) killedSaid_ = true;
    return false;
}

void RunProcesses::send(const char *command) {
    if (programEnd_ < 0) return;
    const QByteArray line = QByteArray(command) + '\n';
    [[maybe_unused]] const ssize_t n = ::send(programEnd_, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
}

void RunProcesses::stop() { send("stop"); }

void RunProcesses::kill() { send("kill"); }

RunProcesses::Wait RunProcesses::waitForKeeper(int ms) {
    if (programEnd_ < 0) return Wait::ended;
    notifier_.reset();
    // What the keeper says meanwhile is taken in, so that it never waits on
    // a full socket; its end closes when it ends.
    const long long until = nowMs() + ms;
    for (bool grew = false;;) {
        if (!receive(grew)) return Wait::ended;
        if (killedSaid_) return Wait::killed;
        const long long left = until - nowMs();
        if (left < 0) return Wait::timedOut;
        pollfd fd{programEnd_, POLLIN, 0};
        if (::poll(&fd, 1, int(left)) < 0 && errno != EINTR) return Wait::timedOut;
    }
}

std::vector<RunProcesses::Left> RunProcesses::killHeld() {
    std::vector<PinnedSignal::Pinned> left, held;
    for (const Held &h : held_) held.push_back({h.pid, h.start});
    // The script's group holds what it started since the keeper's last report
    // (the script shares the program's session: the keeper only made it a
    // group). First, while what the keeper held still tells it for the run's.
    if (script_.pid > 0)
        for (const PinnedSignal::Pinned &p :
             PinnedSignal::killGroup(script_.pid, ::getsid(0), script_.start, markEntry(mark_), &left, held))
            if (PinnedSignal::stuck(p.pid, p.start)) left.push_back(p);
    for (const Held &h : held_) {
        const PinnedSignal::Outcome outcome = PinnedSignal::sendTo(h.pid, h.start, SIGKILL);
        if (outcome == PinnedSignal::Outcome::refused ||
            (outcome == PinnedSignal::Outcome::sent && PinnedSignal::stuck(h.pid, h.start)))
            left.push_back({h.pid, h.start});
    }
    return named(left);
}

void RunProcesses::finish(bool keepRecord) {
    if (keepRecord && !finished_ && grown()) writeRecord();  // all it holds, for a later start
    finished_ = true;
    recordLater_.stop();
    notifier_.reset();
    if (programEnd_ >= 0) ::close(programEnd_);
    programEnd_ = -1;
    if (!keepRecord) BackgroundWrites::remove(record_);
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
        text += "group " + QByteArray::number(script_.pid) + ' ' + QByteArray::number(::getsid(0)) + ' ' +
                QByteArray::number(script_.start) + ' ' + mark_ + '\n';
    for (const Held &h : held_) text += QByteArray::number(h.pid) + ' ' + QByteArray::number(h.start) + '\n';
    BackgroundWrites::write(record_, text);
}

namespace {

// The record's lines: the keeper (listed first), the script's group with the
// run's mark, and each recorded process that still runs with its recorded
// start time.
struct Recorded {
    std::optional<RunProcesses::Held> keeper;
    pid_t group = 0, session = 0;
    unsigned long long leaderStart = 0;
    std::string mark;  // none in a record of an older form
    std::vector<RunProcesses::Held> running;
};

Recorded parseRecord(const QList<QByteArray> &lines) {
    Recorded r;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        // The group with its leader's start time and the run's mark; a line of
        // an older form names nothing without the start time, and only
        // while its leader lives without the mark.
        if ((fields.size() == 4 || fields.size() == 5) && fields[0] == "group") {
            bool ok = false;
            r.leaderStart = fields[3].toULongLong(&ok);
            if (ok) {
                r.group = pid_t(fields[1].toInt());
                r.session = pid_t(fields[2].toInt());
                r.mark = markEntry(fields.value(4));
            }
            continue;
        }
        if (fields.size() != 2) continue;
        const auto h = heldFrom(fields[0], fields[1]);
        if (!h || h->pid == ::getpid()) continue;
        const auto e = ProcTable::read(h->pid);
        const bool runs = e && !e->ended() && e->start == h->start;
        if (i == 1 && runs) r.keeper = *h;
        if (runs) r.running.push_back(*h);
    }
    return r;
}

}  // namespace

RunProcesses::Stopped RunProcesses::stopLeftovers(const QString &record, int graceMs, int cancel) {
    Stopped stopped;
    // A record this program itself still writes or removes (a folder being removed is none of it).
    BackgroundWrites::wait(BackgroundWrites::files, kRecordWaitMs);
    sayWhenFolder(record);
    // Of a longer file (none this program wrote), the whole lines that fit.
    BoundedRead::Result read = BoundedRead::head(record, kRecordLimit, BoundedRead::Links::refuse);
    if (read.status == BoundedRead::Result::Status::missing) return stopped;
    if (read.bytes.size() == kRecordLimit) read.bytes.truncate(read.bytes.lastIndexOf('\n') + 1);
    const QList<QByteArray> lines = read.bytes.split('\n');
    // Start times count from the boot: after another boot they name nothing.
    const std::string boot = ProcTable::bootId();
    if (read.ok() && !lines.isEmpty() && !boot.empty() && lines.first() == "boot " + QByteArray::fromStdString(boot)) {
        const Recorded r = parseRecord(lines);
        // A keeper that still runs stops the run itself, what it never
        // reported included (it walks its tree): it is asked to kill at once.
        // Should the program quit meanwhile, the keeper goes on and the
        // record stays for a later start.
        if (r.keeper) PinnedSignal::sendAndWait(r.keeper->pid, r.keeper->start, SIGUSR1, kKeeperEndMs, cancel);
        if (readable(cancel)) {
            stopped.cancelled = true;
            return stopped;
        }
        // What is left, before the keeper: once the keeper is gone, what it
        // held comes under no one who would stop it. The script's group
        // first, while the recorded processes in it still tell it for the run's.
        std::vector<PinnedSignal::Pinned> killed, refused, recorded;
        for (const Held &h : r.running) recorded.push_back({h.pid, h.start});
        if (r.group > 1)
            killed = PinnedSignal::killGroup(r.group, r.session, r.leaderStart, r.mark, &refused, recorded);
        for (const Held &h : r.running) {
            if (r.keeper && h.pid == r.keeper->pid) continue;
            const PinnedSignal::Outcome outcome = PinnedSignal::sendTo(h.pid, h.start, SIGKILL);
            if (outcome == PinnedSignal::Outcome::sent) killed.push_back({h.pid, h.start});
            if (outcome == PinnedSignal::Outcome::refused) refused.push_back({h.pid, h.start});
        }
        if (r.keeper && PinnedSignal::send(r.keeper->pid, r.keeper->start, SIGKILL))
            killed.push_back({r.keeper->pid, r.keeper->start});
        // What still runs a grace after its kill could not be stopped, as a keeper would say.
        for (const PinnedSignal::Pinned &p : PinnedSignal::waitForEnds(killed, graceMs, cancel)) refused.push_back(p);
        stopped.left = named(refused);
        // Every process found running, less what could not be stopped.
        std::vector<pid_t> found;
        for (const Held &h : r.running) found.push_back(h.pid);
        for (const PinnedSignal::Pinned &p : killed) found.push_back(p.pid);
        for (const PinnedSignal::Pinned &p : refused) found.push_back(p.pid);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        stopped.count = int(found.size() - stopped.left.size());
    }
    QFile::remove(record);
    return stopped;
}
