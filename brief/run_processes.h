#pragma once

#include "brief/proc_table.h"

#include <QString>

#include <string>
#include <vector>

// The processes of one brief run: the script and everything it started, in
// its process group or not. While a run lasts the program is the subreaper of
// what the script starts, so a process whose parent ended (one that called
// setsid included) comes under the program instead of leaving the tree; such
// a process is the run's unless the program started it itself (it carries the
// program's mark in its environment: see programMark()), whatever its
// environment holds otherwise. Each process is known by pid and start time,
// so a pid taken again by another process is never signalled. They are listed
// in a record file in the app folder, so that a start after a crash stops what
// a run left running (stopLeftovers), and they are killed when the program
// exits in the middle of a run without unwinding (the display connection lost
// ends it so).
// Main thread only.
class RunProcesses {
public:
    // How the run's processes are looked for: down the program's tree (from
    // the kernel's lists of each thread's children, when it keeps them), or
    // through every process of /proc.
    enum class Walk { tree, everyProcess };

    // `record`: the file that lists the run's processes.
    // The program is the subreaper from here on, until the object is gone.
    explicit RunProcesses(QString record, Walk walk = Walk::tree);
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
    // Kills every process of the run, looking again until a look finds none
    // running (a killed process's children come under the program meanwhile).
    void killAll();
    // The run is over and nothing of it runs: the record is removed.
    void finish();

    // The mark of what the program starts itself: "WRENFIELD_PROGRAM=<token>",
    // an entry the first call puts into the program's environment (call it
    // before any thread starts), so that every process started with the
    // program's environment, and what those start, carries it. The script is
    // started without it (programMarkName).
    static const char *programMark();
    static constexpr const char *programMarkName = "WRENFIELD_PROGRAM";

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
    // A child of the program that belongs to the run: one whose parent ended,
    // unless the program started it.
    bool adopted(const ProcTable::Entry &e) const;
    void writeRecord() const;
    static void killAtExit();

    QString record_;
    std::string programMark_;
    Walk walk_;
    pid_t script_ = 0;
    unsigned long long scriptStart_ = ~0ULL;
    std::vector<Known> known_;
    std::vector<ProcTable::Entry> live_;  // after the last scan
    bool finished_ = false;
};
