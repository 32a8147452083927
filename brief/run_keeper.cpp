#include "brief/run_keeper.h"

#include "brief/pinned_signal.h"
#include "brief/proc_table.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace RunKeeper {

namespace {

long long nowMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

using Entry = ProcTable::Entry;

// Every process under the keeper, its own children and all below them. As
// the subreaper of the run, the keeper has the whole run in its tree: a
// process whose parent ends comes under the keeper, never out of the tree.
// One whose parent ends while the tree is walked is listed among the
// keeper's children only after they were: they are listed again after each
// walk, until no new one comes.
std::vector<Entry> fromTree() {
    std::vector<Entry> members;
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
            if (const auto e = ProcTable::read(pid); e && e->ppid == ::getpid()) members.push_back(*e);
        }
        if (!fresh) break;
        for (size_t i = from; i < members.size(); ++i) {
            under.clear();
            ProcTable::children(members[i].pid, under);
            for (const pid_t pid : under)
                if (const auto e = ProcTable::read(pid); e && e->ppid == members[i].pid) members.push_back(*e);
        }
    }
    return members;
}

// The same through every process of /proc, when the kernel keeps no lists of
// children: each process whose parents lead up to the keeper.
std::vector<Entry> fromAll() {
    const std::vector<Entry> table = ProcTable::all();
    std::unordered_map<pid_t, pid_t> parent;
    for (const Entry &e : table) parent.emplace(e.pid, e.ppid);
    const pid_t self = ::getpid();
    std::vector<Entry> members;
    for (const Entry &e : table) {
        pid_t up = e.ppid;
        for (size_t depth = 0; depth < table.size() && up > 1 && up != self; ++depth) {
            const auto p = parent.find(up);
            up = p == parent.end() ? 0 : p->second;
        }
        if (up == self && e.pid != self) members.push_back(e);
    }
    return members;
}

std::vector<Entry> underKeeper() { return ProcTable::childrenListed() ? fromTree() : fromAll(); }

class Keeper {
public:
    explicit Keeper(const Options &o) : o_(o) {}

    int run() {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        ::signal(SIGPIPE, SIG_IGN);
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGCHLD, SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, sig);
        ::sigprocmask(SIG_BLOCK, &set, &kept_);
        signals_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        ::fcntl(o_.control, F_SETFD, FD_CLOEXEC);
        if (signals_ < 0 || !startScript()) return 127;

        for (;;) {
            reap();
            const std::vector<Entry> held = live();
            report(held);
            if (scriptEnded_ && held.empty()) break;
            // What the script left running may not outlive it.
            if (scriptEnded_) stop();
            if (stopping_ && !killing_ && nowMs() >= deadline_) killing_ = true;
            if (killing_) signalAll(held, SIGKILL);
            int wait = o_.lookMs;
            if (killing_)
                wait = 2;  // the kills land, the next look kills what came meanwhile
            else if (stopping_)
                wait = int(std::clamp<long long>(deadline_ - nowMs(), 0, o_.lookMs));
            pollOnce(wait);
        }
        if (WIFEXITED(scriptStatus_)) return WEXITSTATUS(scriptStatus_);
        return 128 + (WIFSIGNALED(scriptStatus_) ? WTERMSIG(scriptStatus_) : 0);
    }

private:
    bool startScript() {
        const pid_t keeper = ::getpid();
        script_ = ::fork();
        if (script_ < 0) {
            std::perror("wrenfield: the brief script could not be started");
            return false;
        }
        if (script_ == 0) {
            // In a process group of its own, ended with the keeper, with the
            // signal dispositions and mask the program had before the keeper.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
            if (::getppid() != keeper) ::_exit(127);
            for (int sig : {SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
            ::sigprocmask(SIG_SETMASK, &kept_, nullptr);
            ::execl("/bin/sh", "/bin/sh", o_.script, static_cast<char *>(nullptr));
            std::perror("wrenfield: /bin/sh");
            ::_exit(127);
        }
        ::setpgid(script_, script_);
        return true;
    }

    // Reaps everything that ended under the keeper: the script, and every
    // process of the run whose parent had ended.
    void reap() {
        int status = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0)
            if (pid == script_) {
                scriptEnded_ = true;
                scriptStatus_ = status;
            }
    }

    // What the keeper holds that runs, the script first while it runs.
    std::vector<Entry> live() const {
        std::vector<Entry> held;
        for (const Entry &e : underKeeper())
            if (!e.ended()) held.push_back(e);
        std::stable_partition(held.begin(), held.end(), [this](const Entry &e) { return e.pid == script_; });
        return held;
    }

    void report(const std::vector<Entry> &held) {
        std::string line = "held";
        for (const Entry &e : held) line += ' ' + std::to_string(e.pid) + ' ' + std::to_string(e.start);
        line += '\n';
        if (line == reported_ || o_.control < 0) return;
        reported_ = line;
        // Whole or not at all: a program that reads no more is gone.
        for (size_t sent = 0; sent < line.size();) {
            const ssize_t n = ::send(o_.control, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                controlLost();
                return;
            }
            sent += size_t(n);
        }
    }

    void signalAll(const std::vector<Entry> &held, int sig) {
        // The script's group first while its leader is not reaped (its pid
        // names no other group until then), then each process by its pin.
        if (!scriptEnded_) ::kill(-script_, sig);
        for (const Entry &e : held) PinnedSignal::send(e.pid, e.start, sig);
    }

    void stop() {
        if (stopping_) return;
        stopping_ = true;
        deadline_ = nowMs() + o_.graceMs;
        signalAll(live(), SIGTERM);
    }

    void controlLost() {
        if (o_.control >= 0) ::close(o_.control);
        o_.control = -1;
        stop();
    }

    void pollOnce(int waitMs) {
        pollfd fds[2] = {{signals_, POLLIN, 0}, {o_.control, POLLIN, 0}};
        if (::poll(fds, o_.control >= 0 ? 2 : 1, waitMs) <= 0) return;
        signalfd_siginfo info;
        while (::read(signals_, &info, sizeof info) == ssize_t(sizeof info))
            if (info.ssi_signo != SIGCHLD) stop();
        if (o_.control >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) readControl();
    }

    void readControl() {
        char buf[256];
        const ssize_t n = ::read(o_.control, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            controlLost();
            return;
        }
        inbox_.append(buf, size_t(n));
        for (size_t end; (end = inbox_.find('\n')) != std::string::npos; inbox_.erase(0, end + 1)) {
            const std::string command = inbox_.substr(0, end);
            if (command == "stop") {
                stop();
            } else if (command == "kill") {
                stop();
                killing_ = true;
            }
        }
        if (inbox_.size() > 64) inbox_.clear();  // no command is that long
    }

    Options o_;
    int signals_ = -1;
    sigset_t kept_{};
    pid_t script_ = 0;
    bool scriptEnded_ = false;
    int scriptStatus_ = 0;
    bool stopping_ = false;
    bool killing_ = false;
    long long deadline_ = 0;
    std::string reported_, inbox_;
};

}  // namespace

int run(const Options &options) { return Keeper(options).run(); }

}  // namespace RunKeeper
