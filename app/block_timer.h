#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <optional>

// The classic block's wrap-up warning: when it is due, and how long the
// status item flashes for it.
class BlockTimer {
public:
    // Seconds before the block's end: 10 % of the block, at most 30 s.
    static double wrapUpLead(double blockSeconds) { return qMin(blockSeconds * 0.1, 30.0); }
    // Once per block (`warned`), while some of the lead is left.
    static bool wrapUpDue(bool warned, double left, double blockSeconds) {
        return !warned && left > 0 && left <= wrapUpLead(blockSeconds);
    }

    void flash(const QDateTime &until) { flashUntil_ = until; }
    void stopFlash() { flashUntil_.reset(); }
    const std::optional<QDateTime> &flashUntil() const { return flashUntil_; }

private:
    std::optional<QDateTime> flashUntil_;
};
