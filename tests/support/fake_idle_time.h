#pragma once

#include "platform/core/idle_time.h"

// Idle time the test sets by hand (absent: the platform can't tell).
class FakeIdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceInput() const override { return idle; }
    std::optional<double> idle = 0.0;
};
