#pragma once

#include <QDateTime>

// How often the tick talks to the relay: a step every 4 s while the wheel, a
// break or its check-in is up, else every 8 s.
class RelayCadence {
public:
    // Whether a relay step is due at `now`; a due step counts as taken.
    bool due(const QDateTime &now, bool breakSide) {
        const qint64 interval = breakSide ? 4000 : 8000;
        if (last_.msecsTo(now) < interval) return false;
        last_ = now;
        return true;
    }
    // A due step is a full round in the first four seconds of every 32 (W:
    // whole seconds since 1970), else a cheap head check.
    static bool fullRoundSecond(qint64 W) { return W % 32 < 4; }

private:
    QDateTime last_ = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
};
