#pragma once

#include "platform/x11input/input_sources.h"

// A key counter the test sets by hand (it wraps like the real one).
class FakeKeyDownCounter final : public KeyDownCounter {
public:
    explicit FakeKeyDownCounter(quint32 start = 0) : value(start) {}
    quint32 keyDownCount() override { return value; }
    void press(quint32 n = 1) { value += n; }
    quint32 value;
};

// The front application is whatever the test says.
class FakeFrontmostApp final : public FrontmostApp {
public:
    explicit FakeFrontmostApp(std::optional<QString> id = std::nullopt) : id(std::move(id)) {}
    std::optional<QString> frontmostAppId() override { return id; }
    std::optional<QString> id;
};
