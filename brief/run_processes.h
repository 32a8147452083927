#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

// The program's side of one brief run's keeper (RunKeeper): the control
// socket to it, and the record of what it holds. The program is never the
// subreaper: everything of the run is under the keeper, and nothing the
// program starts itself comes under the run. What the keeper reports it holds
// is kept in a record file in the app folder (the keeper first, each process
// by pid and start time), so that a start after a crash stops what a run left
// running (stopLeftovers). Main thread only.
class RunProcesses {
public:
    // `record`: the file that lists the run's processes.
    explicit RunProcesses(QString record);
    ~RunProcesses();
    RunProcesses(const RunProcesses &) = delete;
    RunProcesses &operator=(const RunProcesses &) = delete;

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
    // once nothing of the run runs); true when it has.
    bool waitForKeeper(int ms);
    // The keeper ended without being asked (killed): what it last said it
    // held is killed, each process by its pin.
    void killHeld();
    // The run is over: the record is removed and the socket closed.
    void finish();

    // What the keeper last said it holds: pid and start time, the script first.
    struct Held {
        pid_t pid;
        unsigned long long start;
    };
    const std::vector<Held> &held() const { return held_; }

    // At start: kills every process the record lists that still runs with its
    // recorded start time (since this boot), and removes the record. Returns
    // how many were killed.
    static int stopLeftovers(const QString &record);

private:
    void read();
    // Takes in one report of what the keeper holds; false when it is none.
    bool take(const QByteArray &line);
    void send(const char *command);
    void writeRecord() const;

    QString record_;
    int programEnd_ = -1;
    int keeperEnd_ = -1;
    Held keeper_{0, 0};
    std::vector<Held> held_;
    QByteArray inbox_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool finished_ = false;
};
