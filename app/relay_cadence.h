#pragma once

#include <QDateTime>
#include <optional>

// How often the tick talks to the relay: a full sync once every 32 s,
// measured from the last full sync whatever the phase of the clock, and
// between them a head check every 8 s (every 4 s while the wheel, a break or
// its check-in is up). The tick runs about twice a second and may run late:
// each step is measured from the last one taken, so a late tick delays the
// next by no more than its own lateness. A clock set back makes a step due.
class RelayCadence {
public:
    enum class Step { none, headCheck, fullSync };
    static constexpr qint64 fullSyncEveryMs = 32000;

    // The step due at `now`, if any; a due step counts as taken. The first
    // step is a head check: the 32 s of the full sync start there.
    Step step(const QDateTime &now, bool breakSide) {
        if (!lastStep_) {
            lastStep_ = lastFull_ = now;
            return Step::headCheck;
        }
        if (since(*lastFull_, now) >= fullSyncEveryMs) {
            fullSyncRan(now);
            return Step::fullSync;
        }
        if (since(*lastStep_, now) < (breakSide ? 4000 : 8000)) return Step::none;
        lastStep_ = now;
        return Step::headCheck;
    }
    // A full sync ran for another reason (the outbox, a moved head): the next
    // one is due 32 s after it.
    void fullSyncRan(const QDateTime &now) { lastStep_ = lastFull_ = now; }

private:
    static qint64 since(const QDateTime &then, const QDateTime &now) {
        const qint64 ms = then.msecsTo(now);
        return ms < 0 ? fullSyncEveryMs : ms;
    }

    std::optional<QDateTime> lastStep_;
    std::optional<QDateTime> lastFull_;
};
