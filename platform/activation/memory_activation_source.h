#pragma once

#include "platform/activation/activation_source.h"

// An in-memory activation source: a test brings applications to the front with
// activate() and reads what was hidden.
class MemoryActivationSource final : public ActivationSource {
public:
    bool available() const override { return true; }
    void start(std::function<void(const Activation &)> onActivate) override {
        ++starts;
        onActivate_ = std::move(onActivate);
    }
    void hide(const Activation &app) override { hidden << app.id; }

    // Reports `app` as activated (nothing before start()).
    void activate(const Activation &app) {
        if (onActivate_) onActivate_(app);
    }

    int starts = 0;
    QStringList hidden;  // the ids of the hidden applications, in order

private:
    std::function<void(const Activation &)> onActivate_;
};
