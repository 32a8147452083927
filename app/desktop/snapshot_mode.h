#pragma once

// The snapshot mode as the program runs it: makes an offscreen QApplication
// when none exists, finds the app folder and a copy of the defaults for the
// launch, hands them and the other layers' scenes to the snapshot and returns
// its exit status.
int runSnapshot(int argc, char **argv);
