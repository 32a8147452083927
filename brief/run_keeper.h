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
//   keeper -> program  "held PID START PID START ...\n": every process of the
//                      run that runs, the script first while it runs, each
//                      with its start time (field 22 of /proc/PID/stat); sent
//                      at the start and whenever the set changed at a look
//                      (every LOOK_MS).
//   program -> keeper  "stop\n": TERM to everything held, KILL after GRACE_MS;
//                      "kill\n": KILL to everything held at once.
// The end of the control socket (the program is gone), SIGTERM, SIGHUP and
// SIGINT count as "stop"; so does the end of the script while it left
// something running. The keeper exits once the script has ended and nothing
// it holds runs, with the script's exit code (128 + the signal when a signal
// ended it), and its end of the socket closes with it.
namespace RunKeeper {

inline constexpr const char *flag = "--brief-keeper";

struct Options {
    int control = -1;
    int graceMs = 10000;
    int lookMs = 200;
    const char *script = nullptr;
};

// Runs the keeper to its end; returns its exit code.
int run(const Options &options);

}  // namespace RunKeeper
