#pragma once

#include <QString>
#include <QtGlobal>

// Keeps the process from being throttled while a work block or a break is
// timed. The controller holds at most one token at a time.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    // Begins holding the process awake; returns a non-zero token for end().
    virtual quint64 begin(const QString &reason) = 0;
    // Ends what begin() returned; an unknown token does nothing.
    virtual void end(quint64 token) = 0;
};

// Linux does not nap background processes, so there is nothing to hold: the
// tokens only let the controller keep its take/end rules.
class NoNapKeepAwake final : public KeepAwake {
public:
    quint64 begin(const QString &) override { return ++next_; }
    void end(quint64) override {}

private:
    quint64 next_ = 0;
};
