#pragma once

// The program's ordinary windows (workspace, rooms, settings, first run):
// created on first use, kept when closed, brought to the front on show. The
// settings and first-run windows the user opens stay above the break screens.
class AppWindows {
public:
    virtual ~AppWindows() = default;
    // Activates the program and brings the workspace window to the front.
    virtual void showDash() = 0;
    // The household rooms window.
    virtual void showHouse() = 0;
    // Shows the settings window (its model was just reloaded), above the break
    // screens when `aboveOverlay`, else at the normal level.
    virtual void showSettings(bool aboveOverlay) = 0;
    // The first-run window, above the break screens when `aboveOverlay`, else at
    // the normal level.
    virtual void showWelcome(bool aboveOverlay) = 0;
    // Closes the settings and first-run windows (the end of the first-run setup).
    virtual void closeSetupWindows() = 0;
};
