#pragma once

struct LaunchArgs;

// The whole program on the Linux desktop: the services, the day model, the
// controller and its neighbours, made in order and torn down in reverse.
// It needs a QApplication; it launches the controller at the first turn of
// the event loop and returns the loop's exit status.
int runDesktopProgram(const LaunchArgs &args);

// "--print-setup-prompt": writes the setup prompt for the user's AI (with the
// app folder's path) to stdout and returns the exit status. No window, no
// status item, no timer.
int printSetupPrompt();
