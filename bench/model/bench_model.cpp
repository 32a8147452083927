// The day model's hot reads: the catalog (views ask for it every second), the
// day lock (the controller asks for it several times on every half-second
// tick) and the room statistics (the workspace redraws them every second).
#include "engine/records_json.h"
#include "engine/starter.h"
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class StillClock final : public Clock {
public:
    QDateTime now() const override { return t; }
    QDateTime t = QDateTime::currentDateTimeUtc();
};

class NoDing final : public DingPort {
public:
    void cancel(const std::optional<QString> &) override {}
    void endEvent(const std::optional<QString> &) override {}
};

void BM_CatalogUnchangedFile(benchmark::State &state) {
    QTemporaryDir tmp;
    StillClock clock;
    SafeFiles::writeAtomic(QDir(tmp.path()).filePath("activities.json"),
                           *encodeCatalog(Engine::starterCatalog(clock.t)));
    MemoryDefaults store;
    NoDing ding;
    Brain b(store, tmp.path(), clock, ding);
    b.catalog();
    for (auto _ : state) benchmark::DoNotOptimize(b.catalog());
}
BENCHMARK(BM_CatalogUnchangedFile)->Unit(benchmark::kMicrosecond);

// For comparison: reading and decoding the same file every time.
void BM_CatalogDecodeEveryTime(benchmark::State &state) {
    const QByteArray bytes = *encodeCatalog(Engine::starterCatalog(StillClock().t));
    for (auto _ : state) benchmark::DoNotOptimize(decodeCatalog(bytes));
}
BENCHMARK(BM_CatalogDecodeEveryTime)->Unit(benchmark::kMicrosecond);

// A full 45-day history of 14 records a day.
void BM_LockFullHistory(benchmark::State &state) {
    QTemporaryDir tmp;
    MemoryDefaults store;
    StillClock clock;
    NoDing ding;
    Brain b(store, tmp.path(), clock, ding);
    QList<Done> history;
    for (int day = 0; day < 45; ++day)
        for (int i = 0; i < 14; ++i) {
            Done d;
            d.id = QStringLiteral("walk");
            d.category = QStringLiteral("move");
            d.at = clock.t.addSecs(-qint64(day) * 86400 - i * 1800);
            d.completed = true;
            history.append(d);
        }
    b.setHistory(history);
    for (auto _ : state) benchmark::DoNotOptimize(b.lock());
}
BENCHMARK(BM_LockFullHistory)->Unit(benchmark::kMicrosecond);

void BM_RoomStats50x1000(benchmark::State &state) {
    QTemporaryDir tmp;
    Catalog c = Engine::starterCatalog(StillClock().t);
    c.activities.clear();
    for (int r = 0; r < 50; ++r) {
        Activity a;
        a.id = QStringLiteral("clean-room-%1").arg(r);
        a.emoji = QStringLiteral("🧹");
        a.name = QStringLiteral("Room %1").arg(r);
        a.category = QStringLiteral("home");
        a.how = QStringLiteral("Tidy.");
        a.groups = QStringList{QStringLiteral("clean")};
        c.activities.append(a);
    }
    SafeFiles::writeAtomic(QDir(tmp.path()).filePath("activities.json"), *encodeCatalog(c));
    MemoryDefaults store;
    StillClock clock;
    NoDing ding;
    Brain b(store, tmp.path(), clock, ding);
    QList<Done> history;
    for (int r = 0; r < 50; ++r)
        for (int i = 0; i < 1000; ++i) {
            Done d;
            d.id = QStringLiteral("clean-room-%1").arg(r);
            d.category = QStringLiteral("home");
            d.at = clock.t.addSecs(-qint64((i * 37 + r * 11) % 3000) * 1200);
            d.completed = i % 5 != 0;
            if (i % 3 == 0) d.mins = 5 + i % 20;
            if (i % 4 == 0) d.mess = 1 + i % 3;
            history.append(d);
        }
    b.setHistory(history);
    for (auto _ : state) benchmark::DoNotOptimize(b.houseStats());
    state.counters["records"] = double(history.size());
}
BENCHMARK(BM_RoomStats50x1000)->Unit(benchmark::kMillisecond);

}  // namespace
