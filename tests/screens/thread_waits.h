#pragma once
// How often the calling thread has waited for another (its voluntary context switches):
// the raster engine splits a large fill over its pool of threads and waits for them.
// The view kit's row workers wait for their helpers: tests of the drawing thread's own
// waits turn the helpers off.

#include "kit/row_workers.h"

#include <QByteArray>
#include <QFile>

inline long threadWaits() {
    QFile f(QStringLiteral("/proc/thread-self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLong();
    return -1;
}

// The view kit's row workers with `n` helpers while it lives (0: the drawing thread fills
// every row itself), as many as before after.
struct RowHelpers {
    const int before;
    explicit RowHelpers(int n) : before(WFRows::setHelpers(n)) {}
    ~RowHelpers() { WFRows::setHelpers(before); }
};
