// The offline place search:
// - a cold search: a new search object (its worker thread started by the
//   search), one query, the answer back on the main thread; for a place near
//   the top of the table's population ("Portland"), one that ends on a longer
//   name ("Frankfurt") and one that finds nothing ("Xyzzy");
// - the same scan on the calling thread alone;
// - the growth of the heap in use and of the resident size over a search: at
//   its answer (the worker thread still there) and once the search object is
//   gone. Nothing of the table is kept.

#include "platform/places/offline_place_search.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "places_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

PlaceAnswer ask(PlaceSearch &search, const QString &query) {
    PlaceAnswer got;
    QEventLoop loop;
    search.search(query, [&](PlaceAnswer answer) {
        got = std::move(answer);
        loop.quit();
    });
    loop.exec();
    return got;
}

double heapKib() { return double(mallinfo2().uordblks) / 1024.0; }

double rssKib() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4 : 0;
}

void BM_ColdSearch(benchmark::State &state, const char *query) {
    ensureApp();
    for (auto _ : state) {
        OfflinePlaceSearch search;
        const PlaceAnswer answer = ask(search, QString::fromUtf8(query));
        benchmark::DoNotOptimize(answer.place);
    }
}
BENCHMARK_CAPTURE(BM_ColdSearch, portland, "Portland")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ColdSearch, frankfurt, "Frankfurt")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ColdSearch, nothing, "Xyzzy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ColdSearch, with_country, "London, UK")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanOnThisThread(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(searchPlaceTable(QStringLiteral("Portland")).place);
}
BENCHMARK(BM_ScanOnThisThread)->Unit(benchmark::kMillisecond);

struct Footprint {
    double heapGrowthAnswered = 0;  // KiB in use, the search object still there
    double heapGrowthAfter = 0;     // KiB in use once it is gone (trimmed)
    double rssGrowthAnswered = 0;   // resident KiB, the search object still there (trimmed)
    double rssGrowthAfter = 0;      // resident KiB once it is gone (trimmed)
};

Footprint aroundASearch() {
    malloc_trim(0);
    const double heapBefore = heapKib();
    const double rssBefore = rssKib();
    Footprint f;
    {
        OfflinePlaceSearch search;
        benchmark::DoNotOptimize(ask(search, QStringLiteral("Portland")).place);
        malloc_trim(0);
        f.heapGrowthAnswered = heapKib() - heapBefore;
        f.rssGrowthAnswered = rssKib() - rssBefore;
    }
    malloc_trim(0);
    f.heapGrowthAfter = heapKib() - heapBefore;
    f.rssGrowthAfter = rssKib() - rssBefore;
    return f;
}

// The first search of the process also pays once for what stays loaded (code
// and tables of Qt and zlib, the table's pages read from the binary); later
// ones show what a search keeps.
void BM_HeapAroundASearch(benchmark::State &state) {
    ensureApp();
    for (auto _ : state) {
        const Footprint first = aroundASearch();
        const Footprint later = aroundASearch();
        state.counters["first_heap_after_kib"] = first.heapGrowthAfter;
        state.counters["first_rss_after_kib"] = first.rssGrowthAfter;
        state.counters["heap_answered_kib"] = later.heapGrowthAnswered;
        state.counters["heap_after_kib"] = later.heapGrowthAfter;
        state.counters["rss_answered_kib"] = later.rssGrowthAnswered;
        state.counters["rss_after_kib"] = later.rssGrowthAfter;
    }
}
BENCHMARK(BM_HeapAroundASearch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
