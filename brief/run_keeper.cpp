#include "brief/run_keeper.h"

#include "brief/pinned_signal.h"
#include "brief/proc_table.h"
#include "brief/written_brief.h"
#include "model/file_limits.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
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
        // Shown as the program (ps, top, pgrep), not as the file it was started through.
        if (o_.name && *o_.name) {
            const char *slash = std::strrchr(o_.name, '/');
            ::prctl(PR_SET_NAME, slash ? slash + 1 : o_.name, 0, 0, 0);
        }
        ::signal(SIGPIPE, SIG_IGN);
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGUSR1}) sigaddset(&set, sig);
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
            const long long now = nowMs();
            if (stopping_ && !killing_ && now >= deadline_) startKilling();
            int wait = o_.lookMs;
            if (killing_) {
                if (killSent_) sayKilled(held);
                if (killSent_ && now >= giveUpAt_) {
                    giveUp(held);
                    break;
                }
                signalAll(held, SIGKILL);
                killSent_ = true;
                // The kills land; the next look kills what came meanwhile, a
                // little later each time: what does not die is not spun on.
                // (A look at many processes may take longer than the grace:
                // the wait is never below none.)
                wait = int(std::clamp<long long>(giveUpAt_ - nowMs(), 0, backoff_));
                backoff_ = std::min(backoff_ * 2, std::max(o_.lookMs, 2));
            } else if (stopping_) {
                wait = int(std::clamp<long long>(deadline_ - now, 0, o_.lookMs));
            }
            pollOnce(wait);
        }
        if (!scriptEnded_) return 125;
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
        const auto e = ProcTable::read(script_);
        say("script " + std::to_string(script_) + ' ' + std::to_string(e ? e->start : 0) + '\n');
        return true;
    }

    // Reaps everything that ended under the keeper: the script (said), and
    // every process of the run whose parent had ended.
    void reap() {
        int status = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0)
            if (pid == script_) {
                scriptEnded_ = true;
                scriptStatus_ = status;
                if (WIFSIGNALED(status))
                    say("ended signal " + std::to_string(WTERMSIG(status)) + '\n');
                else
                    say("ended exit " + std::to_string(WEXITSTATUS(status)) + '\n');
                tellBrief();
            }
    }

    // What the script left at WRENFIELD_OUT as it ended, and which process
    // of the run still had it open for writing then.
    void tellBrief() {
        const WrittenBrief::Look look =
            WrittenBrief::look(std::getenv("WRENFIELD_OUT"), size_t(FileLimits::briefBytes));
        if (look.kind == WrittenBrief::Look::Kind::file || look.kind == WrittenBrief::Look::Kind::unreadable) {
            const std::vector<Entry> held = live();
            std::vector<pid_t> pids;
            for (const Entry &e : held) pids.push_back(e.pid);
            for (const pid_t pid : WrittenBrief::writers(look.dev, look.ino, pids)) {
                const auto e = std::find_if(held.begin(), held.end(), [pid](const Entry &h) { return h.pid == pid; });
                say("writing " + std::to_string(pid) + ' ' + std::to_string(e->start) + ' ' + ProcTable::name(pid) +
                    '\n');
            }
        }
        say("brief " + look.line + '\n');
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
        if (line == reported_) return;
        reported_ = line;
        say(line);
    }

    // One line to the program, whole or not at all: a program that reads no more is gone.
    void say(const std::string &line) {
        for (size_t sent = 0; o_.control >= 0 && sent < line.size();) {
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
        const long long now = nowMs();
        for (const Entry &e : held) {
            const PinnedSignal::Outcome outcome = PinnedSignal::sendTo(e.pid, e.start, sig);
            if (sig != SIGKILL) continue;
            const std::pair<pid_t, unsigned long long> key{e.pid, e.start};
            if (outcome == PinnedSignal::Outcome::refused)
                refused_.insert(key);
            else
                refused_.erase(key);
            if (outcome == PinnedSignal::Outcome::sent && PinnedSignal::stuck(e.pid, e.start))
                stuckSince_.emplace(key, now);
            else
                stuckSince_.erase(key);
        }
    }

    // Once every process still held is one the keeper may not signal, or one
    // that has waited in the kernel since a KILL for a look's time (a short
    // wait, as for a disk, ends first), all it can kill is dead: said once
    // ("killed"), so that a program that quits need not wait for the grace
    // that ends in giving up. With none held (the last died since the
    // reaping, the script not reaped yet) the keeper ends at its next look:
    // nothing is left to say.
    void sayKilled(const std::vector<Entry> &held) {
        if (saidKilled_ || held.empty()) return;
        const long long now = nowMs();
        for (const Entry &e : held) {
            const std::pair<pid_t, unsigned long long> key{e.pid, e.start};
            const auto stuck = stuckSince_.find(key);
            if (!refused_.count(key) && (stuck == stuckSince_.end() || now - stuck->second < o_.lookMs)) return;
        }
        saidKilled_ = true;
        say("killed\n");
    }

    void stop() {
        if (stopping_) return;
        stopping_ = true;
        deadline_ = nowMs() + o_.graceMs;
        signalAll(live(), SIGTERM);
    }

    void startKilling() {
        stop();
        if (killing_) return;
        killing_ = true;
        giveUpAt_ = nowMs() + o_.graceMs;
        backoff_ = 2;
    }

    // What survived the kills for a whole grace: said, and left.
    void giveUp(const std::vector<Entry> &held) {
        for (const Entry &e : held)
            say("left " + std::to_string(e.pid) + ' ' + std::to_string(e.start) + ' ' + ProcTable::name(e.pid) + '\n');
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
            if (info.ssi_signo == SIGUSR1)
                startKilling();
            else if (info.ssi_signo != SIGCHLD)
                stop();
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
            if (command == "stop")
                stop();
            else if (command == "kill")
                startKilling();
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
    bool killSent_ = false;
    bool saidKilled_ = false;
    std::set<std::pair<pid_t, unsigned long long>> refused_;  // what the last KILL to it was refused
    // What waited in the kernel (state D) at each KILL since the time given.
    std::map<std::pair<pid_t, unsigned long long>, long long> stuckSince_;
    long long deadline_ = 0;  // of the grace after the TERM
    long long giveUpAt_ = 0;  // a grace after the first KILL
    int backoff_ = 2;         // ms until the next look while killing
    std::string reported_, inbox_;
};

}  // namespace

int run(const Options &options) { return Keeper(options).run(); }

}  // namespace RunKeeper
