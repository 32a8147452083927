#pragma once

#include "brief/proc_table.h"

#include <QString>

#include <string>
#include <vector>

// The processes of one brief run: the script and everything it started, in
// its process group or not. While a run lasts the program is the subreaper of
// what the script starts, so a process whose parent ended (one that called
// setsid included) comes under the program instead of leaving the tree; such
// a process is the run's when its environment carries the run's marker. Each
// process is known by pid and start time, so a pid taken again by another
// process is never signalled. They are listed in a record file in the app
// folder, so that a start after a crash stops what a run left running
// (stopLeftovers), and they are killed when the program exits in the middle
// of a run without unwinding (the display connection lost ends it so).
// Main thread only.
class RunProcesses {
public:
    // How the run's processes are looked for: down the program's tree (from
    // the kernel's lists of each thread's children, when it keeps them), or
    // through every process of /proc.
    enum class Walk { tree, everyProcess };

    // `record`: the file that lists the run's processes; `marker`: an entry of
    // the run's environment ("NAME=value") that the program's own does not hold.
    // The program is the subreaper from here on, until the object is gone.
    RunProcesses(QString record, std::string marker, Walk walk = Walk::tree);
    ~RunProcesses();
    RunProcesses(const RunProcesses &) = delete;
    RunProcesses &operator=(const RunProcesses &) = delete;

    // The script has started as `script`.
    void begin(pid_t script);
    // Looks for the run's processes and records the new ones; reaps those that
    // ended under the program (never the script itself: its QProcess does).
    // True while one of them runs.
    bool scan();
    // Scans, then sends `signal` to every process of the run that runs.
    void signal(int signal);
    // The run is over and nothing of it runs: the record is removed.
    void finish();

    // At start: kills every process the record lists that still runs with its
    // recorded start time (since this boot), and removes the record. Returns
    // how many were killed.
    static int stopLeftovers(const QString &record);

private:
    struct Known {
        pid_t pid;
        unsigned long long start;
    };
    // The run's processes as /proc shows them now; plain POSIX calls only.
    std::vector<ProcTable::Entry> collect() const;
    std::vector<ProcTable::Entry> collectFromTree() const;
    std::vector<ProcTable::Entry> collectFromAll() const;
    bool known(const ProcTable::Entry &e) const;
    // A child of the program (one whose parent ended) that belongs to the run.
    bool adopted(const ProcTable::Entry &e) const;
    void writeRecord() const;
    static void killAtExit();

    QString record_;
    std::string marker_;
    Walk walk_;
    pid_t script_ = 0;
    unsigned long long scriptStart_ = ~0ULL;
    std::vector<Known> known_;
    std::vector<ProcTable::Entry> live_;  // after the last scan
    bool finished_ = false;
};
