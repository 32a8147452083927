#pragma once

// The start flags that exercise the program by hand: "--test-ding",
// "--house-selftest" and "--spin-demo".
class TestModes {
public:
    virtual ~TestModes() = default;
    // A reminder ding 60 s from now and an alert with its outcome.
    virtual void testDing() = 0;
    // The household calendar round trip, with its report file.
    virtual void houseSelfTest() = 0;
    // The scripted wheel demo, with its report file.
    virtual void startSpinDemo() = 0;
};
