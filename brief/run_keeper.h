#pragma once

// The keeper of one brief run: a process of its own (the program's
// executable started with `flag`), the subreaper of the run alone. It starts
// the script, takes in every process of the run whose parent ends, reaps
// whatever ends under it, tells the program what it holds, and stops all of
// it on request or when the program goes. Plain POSIX and Linux calls only:
// it runs before (and without) any Qt application object.
//
// Started as: <program> --brief-keeper CONTROL GRACE_MS LOOK_MS SCRIPT
// with the run's environment, folder and streams; CONTROL is the keeper's end
// of a socket pair (SOCK_STREAM) whose other end the program holds. The
// program started it in a process group of its own, with PR_SET_PDEATHSIG
// set and the parent checked right after, before the exec.
//
// The control socket carries lines of text:
//   keeper -> program  "script PID START\n": the script started as PID, the
//                      leader of a process group of its own (its pid is the
//                      group's), with its start time (field 22 of
//                      /proc/PID/stat); sent first, once.
//                      "held PID START PID START ...\n": every process of the
//                      run that runs, the script first while it runs, each
//                      with its start time; sent at the start and whenever
//                      the set changed at a look (every LOOK_MS).
//                      "ended exit N\n" or "ended signal N\n": the script
//                      ended by itself with exit status N, or a signal N
//                      ended it; sent once, when the keeper reaped it, and
//                      followed at once by what the script left at
//                      WRENFIELD_OUT (from the keeper's environment):
//                      "writing PID START NAME\n" for each process of the
//                      run that still had that file open for writing, then
//                      "brief LOOK\n", LOOK as WrittenBrief::look tells it.
//                      "left PID START NAME\n": a process of the run that the
//                      keeper could not stop (it may not signal it, or it
//                      does not die), NAME as /proc/PID/comm has it; one line
//                      each, sent when the keeper gives up, just before it ends.
//                      "killed\n": once killing, every process it still holds
//                      is one it may not signal, or one that has waited in
//                      the kernel (state D) at each KILL for LOOK_MS (or
//                      none): all it can kill is dead. Sent once.
//   program -> keeper  "stop\n": TERM to everything held, KILL after GRACE_MS;
//                      "kill\n": KILL to everything held at once.
// The end of the control socket (the program is gone), SIGTERM, SIGHUP and
// SIGINT count as "stop"; so does the end of the script while it left
// something running. SIGUSR1 counts as "kill": a program started after a
// crash sends it to a keeper of the crashed program's run that still stops
// that run, and lets it finish.
// Once killing, the keeper sends KILL again at growing intervals (2 ms,
// doubled up to LOOK_MS, sooner when a process ended) to what still runs and
// what came meanwhile; what still runs GRACE_MS after the first KILL it gives
// up on (reported "left"), and it ends.
// The keeper exits once the script has ended and nothing it holds runs, or
// once it gave up, with the script's exit code (128 + the signal when a
// signal ended it; 125 when the script itself was given up on), and its end
// of the socket closes with it. The exit code cannot tell a script's own
// "exit 143" from a TERM: the program judges by the "ended" line.
// The keeper shows as its program: the program starts it (through
// /proc/self/exe) with its own path as argv[0], whose last part the keeper
// takes as its process name, as ps, top and pgrep show it.
namespace RunKeeper {

inline constexpr const char *flag = "--brief-keeper";

struct Options {
    int control = -1;
    int graceMs = 10000;
    int lookMs = 200;
    const char *script = nullptr;
    const char *name = nullptr;  // the program's path, whose last part names the keeper's process
};

// Runs the keeper to its end; returns its exit code.
int run(const Options &options);

}  // namespace RunKeeper
