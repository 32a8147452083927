#pragma once

#include "ports/system_events.h"

#include <QList>

// Keeps the handlers so the test can fire the events.
class FakeSystemEvents final : public SystemEvents {
public:
    void onScreensChanged(std::function<void()> h) override { screens << std::move(h); }
    void onWakeOrActivation(std::function<void()> h) override { wake << std::move(h); }
    void fireScreensChanged() {
        for (auto &h : screens) h();
    }
    void fireWakeOrActivation() {
        for (auto &h : wake) h();
    }

    QList<std::function<void()>> screens, wake;
};
