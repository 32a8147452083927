/*
 * Turns the signals of one owned DesktopEvents into two plain callbacks; waking from sleep runs
 * both. The emitter is also each connection's context, so handlers last until events_ is
 * destroyed, and registering again adds a handler.
 */
#include "app/desktop/desktop_system_events.h"

DesktopSystemEvents::DesktopSystemEvents(std::unique_ptr<DesktopEvents> events) : events_(std::move(events)) {}

void DesktopSystemEvents::onScreensChanged(std::function<void()> handler) {
    auto *e = events_.get();
    for (auto sig : {&DesktopEvents::displaysChanged, &DesktopEvents::woke, &DesktopEvents::sessionActivated,
                     &DesktopEvents::screenUnlocked})
        QObject::connect(e, sig, e, [handler] { handler(); });
}

void DesktopSystemEvents::onWakeOrActivation(std::function<void()> handler) {
    auto *e = events_.get();
    for (auto sig : {&DesktopEvents::woke, &DesktopEvents::appActivated})
        QObject::connect(e, sig, e, [handler] { handler(); });
}
