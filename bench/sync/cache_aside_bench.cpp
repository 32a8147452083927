// A sync cache of 63 MiB (far over its 8 MiB limit) found at start, in the
// shape of a file of before (the outbox still inside it, no outbox file yet):
// it is set aside and its outbox taken out. Measured: the process's peak
// resident memory over the load (the kernel's high-water mark, reset first)
// above what was resident before, and the longest gap between two turns of
// the event loop (a 1 ms timer marks the turns), with the 1-minute load.
// Aim: a peak growth under 20 MiB, a longest stall under 50 ms.
#include "sync/sync_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());

void ensureApp() {
    static int argc = 1;
    static char name[] = "sync_cache_aside_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A cache file of before: phone missions up to 63 MiB, then the outbox.
void writeLargeCacheOfBefore(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write("{\"sinceSeq\":7,\"audibles\":[");
    const QByteArray detail(3000, 'd');
    for (qint64 i = 0; f.size() < (qint64(63) << 20) - 4096; ++i) {
        if (i) f.write(",");
        f.write("{\"id\":\"m" + QByteArray::number(i) + "\",\"headline\":\"Walk\",\"detail\":\"" + detail +
                "\",\"bucket\":\"run\",\"createdAt\":\"2026-12-14T10:00:00Z\"}");
    }
    f.write("],\"outboxDirectives\":[{\"id\":\"wf-1-walk\",\"headline\":\"Walk\",\"startedAt\":"
            "\"2026-12-14T10:00:00Z\",\"endsAt\":\"2026-12-14T10:10:00Z\"}],\"activeDirectiveID\":\"wf-1-walk\"}");
}

qint64 statusKiB(const char *field) {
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

void BM_SetAsideA63MiBCacheOfBefore(benchmark::State &state) {
    ensureApp();
    qint64 worstStall = 0, peakGrowth = 0;
    qsizetype outbox = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        writeLargeCacheOfBefore(QDir(dir.path()).filePath("sync-cache.json"));
        state.ResumeTiming();
        malloc_trim(0);  // what earlier iterations freed is not resident any more
        // The high-water mark starts again from what is resident now.
        if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        beat.start(1);
        SyncCacheFiles files(dir.path(), kNow);
        std::optional<SyncCacheState> cache;
        if (files.cacheLoaded()) cache = files.loaded();
        QObject::connect(&files, &SyncCacheFiles::cacheRead, [&](const SyncCacheState &c) { cache = c; });
        while (!cache) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, clock.nsecsElapsed() - last);
        worstStall = std::max(worstStall, longest);
        peakGrowth = std::max(peakGrowth, statusKiB("VmHWM:") - before);
        outbox = cache->outboxDirectives.size();
        if (files.notice().isEmpty()) std::abort();
    }
    double load = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    state.counters["peak_rss_growth_mib"] = double(peakGrowth) / 1024.0;
    state.counters["longest_stall_ms"] = double(worstStall) / 1e6;
    state.counters["outbox_directives"] = double(outbox);
    state.counters["loadavg_1min"] = load;
    state.SetLabel("aim: peak growth under 20 MiB, longest stall under 50 ms");
}
BENCHMARK(BM_SetAsideA63MiBCacheOfBefore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
