#pragma once

#include <utility>

class QObject;

// The program's signal dispositions.
namespace ProgramSignals {

// SIGXFSZ is ignored, so that a write past the file-size limit fails (and the
// save says so) instead of ending the program. Called first thing in main.
void ignoreFileSizeLimit();

// SIGTERM, SIGINT and SIGHUP (logout, Ctrl-C, a closed terminal) quit the
// event loop, so that the program ends the way Quit ends it. The handler
// wakes the loop through a socket pair that is close-on-exec: no child
// inherits it (one byte written to it would quit the program).
void quitOnSignals(QObject *owner);

// The socket pair's two descriptors; -1 before quitOnSignals.
std::pair<int, int> quitDescriptors();

}  // namespace ProgramSignals
