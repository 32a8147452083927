#pragma once

#include <functional>

// Desktop moments the controller reacts to. Handlers run on the main thread
// and are never removed.
class SystemEvents {
public:
    virtual ~SystemEvents() = default;
    // Displays changed, the screens woke, the session became active, the screen was unlocked.
    virtual void onScreensChanged(std::function<void()> handler) = 0;
    // The computer woke from sleep, or the program was activated.
    virtual void onWakeOrActivation(std::function<void()> handler) = 0;
};
