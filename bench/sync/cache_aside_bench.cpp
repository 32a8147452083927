// A sync cache of 63 MiB (far over its 8 MiB limit) found at start, in the
// shape of a file of before (the outbox still inside it, no outbox file yet):
// it is set aside and its outbox taken out. Measured (bench/loop_gaps.h): the
// process's peak resident memory over the load above what was resident
// before, and the longest gap between two turns of the event loop, with the
// 1-minute load. Aims: a peak growth under 20 MiB, a longest stall under 50 ms.
#include "bench/loop_gaps.h"
#include "sync/sync_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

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

void BM_SetAsideA63MiBCacheOfBefore(benchmark::State &state) {
    ensureApp();
    double worstStall = 0, peakGrowth = 0;
    qsizetype outbox = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        writeLargeCacheOfBefore(QDir(dir.path()).filePath("sync-cache.json"));
        state.ResumeTiming();
        const qint64 before = BenchMemory::startPeak();
        const LoopGaps gaps;
        SyncCacheFiles files(dir.path(), kNow);
        std::optional<SyncCacheState> cache;
        if (files.cacheLoaded()) cache = files.loaded();
        QObject::connect(&files, &SyncCacheFiles::cacheRead, [&](const SyncCacheState &c) { cache = c; });
        while (!cache) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worstStall = std::max(worstStall, gaps.longestMs());
        peakGrowth = std::max(peakGrowth, BenchMemory::peakGrowthMiB(before));
        outbox = cache->outboxDirectives.size();
        if (files.notice().isEmpty()) std::abort();
    }
    state.counters["peak_rss_growth_mib"] = peakGrowth;
    state.counters["longest_stall_ms"] = worstStall;
    state.counters["outbox_directives"] = double(outbox);
    state.counters["loadavg_1min"] = loadOneMinute();
    state.SetLabel("aim: peak growth under 20 MiB, longest stall under 50 ms");
}
BENCHMARK(BM_SetAsideA63MiBCacheOfBefore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
