#pragma once
// How often the calling thread has waited for another (its voluntary context switches):
// the raster engine splits a large fill over its pool of threads and waits for them.

#include <QByteArray>
#include <QFile>

inline long threadWaits() {
    QFile f(QStringLiteral("/proc/thread-self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLong();
    return -1;
}
