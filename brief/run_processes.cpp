#include "brief/run_processes.h"

#include "brief/text_files.h"
#include "platform/defaults/bounded_read.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// The run in progress, for the exit handler; at most one runs at a time.
RunProcesses *current = nullptr;
int subreaperHolds = 0;

void holdSubreaper() {
    if (subreaperHolds++ == 0) ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

void releaseSubreaper() {
    if (--subreaperHolds == 0) ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

bool sameProcess(pid_t pid, unsigned long long start) {
    const auto e = ProcTable::read(pid);
    return e && e->start == start && !e->ended();
}

constexpr qint64 kRecordLimit = 256 * 1024;

}  // namespace

RunProcesses::RunProcesses(QString record, Walk walk)
    : record_(std::move(record)), programMark_(programMark()), walk_(walk) {
    holdSubreaper();
}

const char *RunProcesses::programMark() {
    // A plain array: still there for the exit handler, whatever is torn down before it.
    static char mark[64] = {};
    if (mark[0] == '\0') {
        const unsigned long long token = QRandomGenerator::system()->generate64();
        const int name = std::snprintf(mark, sizeof mark, "%s=", programMarkName);
        std::snprintf(mark + name, sizeof mark - size_t(name), "%016llx", token);
        ::setenv(programMarkName, mark + name, 1);
    }
    return mark;
}

RunProcesses::~RunProcesses() {
    if (current == this) current = nullptr;
    releaseSubreaper();
}

void RunProcesses::begin(pid_t script) {
    script_ = script;
    if (const auto e = ProcTable::read(script)) {
        known_.push_back({script, e->start});
        scriptStart_ = e->start;
    }
    static const bool registered = std::atexit(&RunProcesses::killAtExit) == 0;
    (void)registered;
    current = this;
    writeRecord();
}

bool RunProcesses::known(const ProcTable::Entry &e) const {
    for (const Known &k : known_)
        if (k.pid == e.pid && k.start == e.start) return true;
    return false;
}

bool RunProcesses::adopted(const ProcTable::Entry &e) const {
    if (e.ended()) return false;
    // A fork of the program that has not started its program yet is the program's own.
    if (ProcTable::runsThisExecutable(e.pid)) return false;
    // What the program started (xdg-open, what a library spawns, and what
    // those leave behind) carries its mark; anything else is the run's, with
    // whatever environment it made itself. One caught in the middle of an exec
    // (or with no environment at all) shows none: it is the run's when it
    // started after the script did.
    if (const std::optional<bool> own = ProcTable::environHas(e.pid, programMark_)) return !*own;
    return e.start >= scriptStart_;
}

std::vector<ProcTable::Entry> RunProcesses::collect() const {
    if (script_ <= 0) return {};
    return walk_ == Walk::tree && ProcTable::childrenListed() ? collectFromTree() : collectFromAll();
}

// The program is the subreaper of the run, so the run's processes are all
// in its tree: its children that are the run's, and everything under them. A
// process whose parent ends while the tree is walked moves under the program
// after the program's children were listed and before its parent's were: the
// program's children are listed again after each walk, until no new one comes.
std::vector<ProcTable::Entry> RunProcesses::collectFromTree() const {
    std::vector<ProcTable::Entry> members;
    std::vector<pid_t> listed, under;
    for (int pass = 0; pass < 16; ++pass) {
        under.clear();
        ProcTable::children(::getpid(), under);
        const size_t from = members.size();
        bool fresh = false;
        for (const pid_t pid : under) {
            if (std::find(listed.begin(), listed.end(), pid) != listed.end()) continue;
            listed.push_back(pid);
            fresh = true;
            const auto e = ProcTable::read(pid);
            if (e && (known(*e) || adopted(*e))) members.push_back(*e);
        }
        if (!fresh) break;
        for (size_t i = from; i < members.size() && i < 100000; ++i) {
            under.clear();
            ProcTable::children(members[i].pid, under);
            for (const pid_t pid : under)
                if (const auto e = ProcTable::read(pid); e && e->ppid == members[i].pid) members.push_back(*e);
        }
    }
    return members;
}

std::vector<ProcTable::Entry> RunProcesses::collectFromAll() const {
    std::vector<ProcTable::Entry> members;
    const pid_t self = ::getpid();
    const std::vector<ProcTable::Entry> table = ProcTable::all();
    std::unordered_map<pid_t, size_t> index;
    for (size_t i = 0; i < table.size(); ++i) index.emplace(table[i].pid, i);
    // Each process is the run's when the first decisive process on its way up
    // is: a known one of the run (the script first), or a child of the program
    // with the run's marker. Verdicts are kept, so each process is looked at once.
    std::vector<signed char> verdict(table.size(), -1);
    std::vector<size_t> chain;
    for (size_t i = 0; i < table.size(); ++i) {
        chain.clear();
        signed char result = 0;
        size_t at = i;
        for (size_t depth = 0; depth <= table.size(); ++depth) {
            if (verdict[at] >= 0) {
                result = verdict[at];
                break;
            }
            const ProcTable::Entry &e = table[at];
            chain.push_back(at);
            if (known(e)) {
                result = 1;
                break;
            }
            if (e.ppid == self) {
                result = adopted(e) ? 1 : 0;
                break;
            }
            const auto up = index.find(e.ppid);
            if (e.ppid <= 1 || up == index.end()) break;
            at = up->second;
        }
        for (size_t c : chain) verdict[c] = result;
    }
    for (size_t i = 0; i < table.size(); ++i)
        if (verdict[i] == 1 && table[i].pid != self) members.push_back(table[i]);
    return members;
}

bool RunProcesses::scan() {
    const pid_t self = ::getpid();
    bool grew = false;
    live_.clear();
    for (const ProcTable::Entry &e : collect()) {
        if (!known(e)) {
            known_.push_back({e.pid, e.start});
            grew = true;
        }
        if (!e.ended())
            live_.push_back(e);
        else if (e.ppid == self && e.pid != script_)
            ::waitpid(e.pid, nullptr, WNOHANG);  // came under the program when its parent ended
    }
    if (grew && !finished_) writeRecord();
    return !live_.empty();
}

void RunProcesses::signal(int sig) {
    // Again while a look finds one not yet signalled (forked meanwhile), a few times at most.
    std::vector<Known> sent;
    for (int round = 0; round < 4; ++round) {
        scan();
        bool fresh = false;
        for (const ProcTable::Entry &e : live_) {
            if (std::any_of(sent.begin(), sent.end(),
                            [&](const Known &k) { return k.pid == e.pid && k.start == e.start; }))
                continue;
            ::kill(e.pid, sig);
            sent.push_back({e.pid, e.start});
            fresh = true;
        }
        if (!fresh) break;
    }
}

void RunProcesses::killAll() {
    // Each look lists the tree before anything in it is killed; a process that
    // came under the program while the last look was taken is found by the next.
    // Ends when a look finds nothing running, or after a few hundred looks (a
    // process stuck in the kernel cannot be waited for).
    for (int look = 0; look < 500; ++look) {
        const std::vector<ProcTable::Entry> tree = collect();
        bool running = false;
        for (const Known &k : known_)
            if (sameProcess(k.pid, k.start)) running = ::kill(k.pid, SIGKILL) == 0 || running;
        for (const ProcTable::Entry &e : tree)
            if (!e.ended()) running = ::kill(e.pid, SIGKILL) == 0 || running;
        if (!running) return;
        const timespec landing{0, 1000000};  // a millisecond for the kills to land
        ::nanosleep(&landing, nullptr);
    }
}

void RunProcesses::finish() {
    finished_ = true;
    if (current == this) current = nullptr;
    QFile::remove(record_);
}

void RunProcesses::writeRecord() const {
    QByteArray text = "boot " + QByteArray::fromStdString(ProcTable::bootId()) + '\n';
    for (const Known &k : known_) text += QByteArray::number(k.pid) + ' ' + QByteArray::number(k.start) + '\n';
    BriefText::writeRegular(record_, text);
}

void RunProcesses::killAtExit() {
    if (current) current->killAll();
}

int RunProcesses::stopLeftovers(const QString &record) {
    const BoundedRead::Result read = BoundedRead::whole(record, kRecordLimit);
    if (read.status == BoundedRead::Result::Status::missing) return 0;
    int stopped = 0;
    const QList<QByteArray> lines = read.bytes.split('\n');
    // Start times count from the boot: after another boot they name nothing.
    const std::string boot = ProcTable::bootId();
    if (read.ok() && !lines.isEmpty() && !boot.empty() && lines.first() == "boot " + QByteArray::fromStdString(boot)) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].split(' ');
            if (fields.size() != 2) continue;
            bool pidOk = false, startOk = false;
            const long long pid = fields[0].toLongLong(&pidOk);
            const unsigned long long start = fields[1].toULongLong(&startOk);
            if (!pidOk || !startOk || pid <= 1 || pid == ::getpid()) continue;
            if (sameProcess(pid_t(pid), start) && ::kill(pid_t(pid), SIGKILL) == 0) ++stopped;
        }
    }
    QFile::remove(record);
    return stopped;
}
