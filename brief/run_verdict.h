#pragma once

#include "brief/run_processes.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// How one brief run that has ended is judged: the brief it gives, or why it
// gives none.
namespace RunVerdict {

// What the runner knows of the ended run.
struct Facts {
    QString scriptName;    // "brief.sh"
    QString runFile;       // WRENFIELD_OUT
    QString outFile;       // "brief.out", what the script printed
    QString stoppedFor;    // why it was killed at once (a limit passed); empty: it was not
    bool killed = false;   // the watchdog stopped it
    int keeperSignal = 0;  // the signal that ended the keeper
    int exitCode = 0;      // the keeper's
    // As the keeper said: how the script ended, what it could not stop, and
    // what the script left at WRENFIELD_OUT as it ended with who still wrote it.
    std::optional<RunProcesses::Ending> ending;
    std::vector<RunProcesses::Left> left;
    std::optional<QByteArray> briefAtEnd;
    std::vector<RunProcesses::Left> writersAtEnd;
};

struct Outcome {
    std::optional<QByteArray> brief;  // a good run's brief, to be put in place
    bool printed = false;             // it came from what the script printed
    QString failure;                  // why the run failed; empty for a good run
};

// Only a run that ended by itself (not stopped, its keeper not killed, its
// script ended by no signal, nothing left that could not be stopped) gives a
// brief: the one the script wrote to WRENFIELD_OUT by the time it ended (a
// regular file, never through a link, no process of the run still writing
// it then, unchanged since), else the one it printed; of more than 40 bytes,
// and one the brief reader shows: text (ShownText::notText) no larger than it
// reads, of which it shows something (ShownBrief::shows).
Outcome judge(const Facts &facts);

}  // namespace RunVerdict
