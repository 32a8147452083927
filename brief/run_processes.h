#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

// The program's side of one brief run's keeper (RunKeeper): the control
// socket to it, what it said, and the record of what it holds. The program
// is never the subreaper: everything of the run is under the keeper, and
// nothing the program starts itself comes under the run. Each run has a mark
// of its own, which every process of the run carries in its environment (the
// keeper gets it as `markName`, and all it starts inherits it). What the
// keeper reports it holds is kept in a record file in the app folder (the
// keeper first, the script's process group pinned by its leader's start time
// and the run's mark, each process by pid and start time), so that a start
// after a crash stops what a run left running (stopLeftovers).
// The record is written off the UI thread (BackgroundWrites), only when the
// set grew (a process that ended needs no record), and at most about once a
// second: growth within a second of the last write is written a second after
// it. The script's group is written as soon as the keeper says it, whenever
// that is. Main thread only, but for stopLeftovers.
class RunProcesses {
public:
    // `record`: the file that lists the run's processes.
    explicit RunProcesses(QString record);
    ~RunProcesses();
    RunProcesses(const RunProcesses &) = delete;
    RunProcesses &operator=(const RunProcesses &) = delete;

    // The variable that carries the run's mark, and its value: one of this run alone.
    static constexpr const char *markName = "WRENFIELD_RUN";
    const QByteArray &mark() const { return mark_; }

    // Makes the control socket; false (with errno set) when it cannot be made.
    bool open();
    // The keeper's end, to be left open across its exec (and named on its
    // command line); close-on-exec until then.
    int keeperEnd() const { return keeperEnd_; }

    // The keeper has started as `keeper`: the program closes the keeper's
    // end, records the keeper and listens to what it holds.
    void begin(pid_t keeper);
    // TERM to everything of the run, KILL after the keeper's grace.
    void stop();
    // KILL to everything of the run at once.
    void kill();
    // Waits up to `ms` for the keeper to end (its end of the socket closes
    // once nothing of the run runs) or to say that all it can kill is dead
    // ("killed"), taking in what it says meanwhile.
    enum class Wait { ended, killed, timedOut };
    Wait waitForKeeper(int ms);
    // Takes in everything the keeper said that was not read yet (once it
    // ended, all it said is there to read).
    void hearAll();
    // What the keeper last said it held is killed, each process by its pin,
    // and so is every process of the script's group (what the script started
    // after the keeper's last report) while that group is still the run's
    // (PinnedSignal::killGroup). For a keeper that was killed, or that does
    // not end. Returns what this program may not signal either, what it could
    // not tell for the run's, and what its KILL does not end as it waits in
    // the kernel (state D).
    struct Left;
    std::vector<Left> killHeld();
    // The run is over: the record is removed (after any write of it still
    // under way) and the socket closed. With `keepRecord` the record stays:
    // the keeper goes on without the program, and a later start finds it.
    void finish(bool keepRecord = false);

    // What the keeper last said it holds: pid and start time, the script first.
    struct Held {
        pid_t pid;
        unsigned long long start;
        bool operator==(const Held &) const = default;
    };
    const std::vector<Held> &held() const { return held_; }

    // How the script ended, as the keeper said; none until it said so.
    struct Ending {
        bool signalled = false;  // `code` is the signal that ended it, else its exit status
        int code = 0;
    };
    const std::optional<Ending> &ending() const { return ending_; }

    // What the keeper could not stop and gave up on, as it said.
    struct Left {
        pid_t pid;
        QString name;
        bool operator==(const Left &) const = default;
    };
    const std::vector<Left> &left() const { return left_; }

    // What the script left at WRENFIELD_OUT as it ended, as the keeper said
    // (WrittenBrief's line); none until it said so. And the processes of the
    // run that still had it open for writing then.
    const std::optional<QByteArray> &briefAtEnd() const { return briefAtEnd_; }
    const std::vector<Left> &writersAtEnd() const { return writersAtEnd_; }

    // At start, off the UI thread: stops what the record lists (since this
    // boot) and removes the record. A keeper that still runs is asked to kill
    // its run at once and given a while to end (it kills what it holds, what
    // it never reported included); then the script's group (while it is the
    // run's, PinnedSignal::killGroup), each process still running with its
    // recorded start time and, last, the keeper are killed. What still runs
    // `graceMs` after its kill could not be stopped; a member of the group
    // that could not be told for the run's or not is named with it. Once
    // `cancel` (a descriptor) is readable it gives up at once and leaves the
    // record for a later start (the program quits). The record is read only
    // as a regular file, never through a link; a folder there is said on
    // stderr, once. Of a file longer than any record this program writes, the
    // lines that fit are read.
    struct Stopped {
        int count = 0;           // recorded processes that were running, plus the group's others
        std::vector<Left> left;  // what could not be stopped (or told)
        bool cancelled = false;
    };
    static Stopped stopLeftovers(const QString &record, int graceMs, int cancel = -1);

private:
    // Takes in what the keeper said that is there to read (`grew`: what it
    // holds grew); false once its end closed.
    bool receive(bool &grew);
    void read();
    // Takes in one line the keeper said; false when it is none of its lines.
    bool take(const QByteArray &line);
    void send(const char *command);
    // Whether the keeper holds (or the script's group is) what the record lacks.
    bool grown() const;
    void writeRecord();

    QString record_;
    QByteArray mark_;
    int programEnd_ = -1;
    int keeperEnd_ = -1;
    Held keeper_{0, 0};
    Held script_{0, 0};  // the script: the leader of its own process group
    std::vector<Held> held_;
    std::optional<Ending> ending_;
    std::vector<Left> left_;
    std::optional<QByteArray> briefAtEnd_;
    std::vector<Left> writersAtEnd_;
    bool killedSaid_ = false;
    QByteArray inbox_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool finished_ = false;
    // What the record lists, and when it was last written.
    std::vector<Held> recorded_;
    bool scriptRecorded_ = false;
    long long recordedAtMs_ = 0;
    QTimer recordLater_;
};
