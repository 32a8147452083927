#pragma once

// What the status menu shows of the focus guard and the two things it can do.
class FocusGuardControls {
public:
    virtual ~FocusGuardControls() = default;
    // False where the guard can't work (no X11 session): the menu shows "Needs an X11 session".
    virtual bool available() const = 0;
    // Turns the guard on or off (the stored setting), as the menu's entry does.
    virtual void toggleGuard() = 0;
    // Opens the allow list for editing (made from the built-in list when missing).
    virtual void editAllow() = 0;
};
