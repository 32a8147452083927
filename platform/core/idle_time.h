#pragma once

#include <optional>

// How long the user has not touched the keyboard, mouse or trackpad.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    // Seconds since the last input event, or absent when the platform can't tell.
    virtual std::optional<double> secondsSinceInput() const = 0;
};

// For platforms (or sessions) without an input-idle counter.
class UnknownIdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceInput() const override { return std::nullopt; }
};
