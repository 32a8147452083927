#pragma once

#include "ports/system_events.h"
#include "platform/sysevents/desktop_events.h"

#include <memory>

// The controller's desktop moments, from the Linux desktop: displays added,
// removed or resized, wake from sleep, the session active again and the screen
// unlocked rebuild the break screens; wake and activation ask for a sync.
class DesktopSystemEvents final : public SystemEvents {
public:
    explicit DesktopSystemEvents(std::unique_ptr<DesktopEvents> events);

    void onScreensChanged(std::function<void()> handler) override;
    void onWakeOrActivation(std::function<void()> handler) override;

    DesktopEvents &events() { return *events_; }

private:
    std::unique_ptr<DesktopEvents> events_;
};
