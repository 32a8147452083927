#pragma once
// Qt's animations, moved on only when the test steps them, a frame at a time: a spring's way
// is seen frame by frame however loaded the machine is, and a test waits on frames, never on
// the clock. Installed for its lifetime (one per test, on the GUI thread).
#include <QAnimationDriver>
#include <QCoreApplication>
#include <functional>

class SteppedAnimations final : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    // Events first (a change may start an animation), then one frame of `ms`.
    void step(int ms = 16) {
        QCoreApplication::processEvents();
        now_ += ms;
        if (isRunning()) advance();
        QCoreApplication::processEvents();
    }
    // Frames until `done` holds; at most `frames` (20 s of motion by default).
    bool stepUntil(const std::function<bool()> &done, int frames = 1250) {
        for (int i = 0; i < frames && !done(); ++i) step();
        return done();
    }

protected:
    // The time counts from the start of each run, as Qt's own driver's does.
    void start() override {
        now_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 now_ = 0;
};
