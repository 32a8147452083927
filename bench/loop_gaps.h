#pragma once

// What a benchmark of the program's thread measures over a span of work: the
// longest gap between two turns of the event loop (a 1 ms precise timer marks
// the turns), the process's peak resident memory (the kernel's high-water
// mark, reset at the start), and the 1-minute load it ran under.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

// Marks the turns of the event loop from its making on.
class LoopGaps {
public:
    LoopGaps() {
        clock_.start();
        beat_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        beat_.start(1);
    }
    // The longest gap so far, the one still open included, in milliseconds.
    double longestMs() const { return double(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6; }

private:
    QElapsedTimer clock_;
    QTimer beat_;
    qint64 last_ = 0, longest_ = 0;
};

namespace BenchMemory {

// A field of /proc/self/status, in KiB ("VmRSS:", "VmHWM:").
inline qint64 statusKiB(const char *field) {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    qint64 kib = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kib = std::atoll(line + n);
    std::fclose(f);
    return kib;
}

// Frees what earlier work left to the heap and starts the high-water mark
// again from what is resident now; returns that, in KiB.
inline qint64 startPeak() {
    malloc_trim(0);
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return statusKiB("VmRSS:");
}

// The peak resident memory since startPeak() above `start`, in MiB.
inline double peakGrowthMiB(qint64 start) { return double(statusKiB("VmHWM:") - start) / 1024.0; }

}  // namespace BenchMemory

// The processor time this thread has spent, in milliseconds.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double loadOneMinute() {
    double one = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}
