#pragma once

// Hides applications that are not on the allow list during the workday.
class FocusGuard {
public:
    virtual ~FocusGuard() = default;
    // Starts watching application activations (once, at launch).
    virtual void start() = 0;
};
