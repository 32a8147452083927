#pragma once

// Hides applications that are not on the allow list during the workday.
class FocusGuard {
public:
    virtual ~FocusGuard() = default;
    // Starts watching application activations (once, at launch).
    virtual void start() = 0;
    // False where the guard can't work (no X11 session).
    virtual bool available() const { return false; }
    // Opens the allow list for editing (made from the built-in list when missing).
    virtual void editAllow() {}
};
