// The day model's hot reads: the catalog (views ask for it every second), the
// day lock (the controller asks for it several times on every half-second
// tick) and the room statistics (the workspace redraws them every second);
// a press (a break taken or finished, a to-do ticked) at 1× and 100× a
// realistic history; and the reads of the brief, the catalog and the history
// at their size limits.
#include "engine/records_json.h"
#include "engine/starter.h"
#include "model/brain.h"
#include "model/file_limits.h"
#include "platform/stores/memory_defaults.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFileInfo>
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

// ---- a press, and the files at their limits --------------------------------------

namespace {

// A realistic history: 45 days (what a save keeps) of 14 breaks a day.
QList<Done> historyOf(const QDateTime &now, int scale) {
    QList<Done> list;
    const int days = 45 * scale;
    list.reserve(days * 14);
    for (int day = days - 1; day >= 0; --day)
        for (int i = 0; i < 14; ++i) {
            Done d;
            d.id = QStringLiteral("walk-around-the-block");
            d.category = QStringLiteral("move");
            // Spread over the last 44 days, so that a save prunes nothing.
            d.at = now.addSecs(-qint64(day % 44) * 86400 - (14 - i) * 1800 - (day / 44));
            d.completed = i % 4 != 0;
            if (d.completed == true) d.mins = 12;
            if (i % 7 == 3) {
                d.id = QStringLiteral("clean-kitchen");
                d.category = QStringLiteral("home");
                d.mess = 2;
            }
            list.append(d);
        }
    return list;
}

// What the views read on every change of the model.
void readLikeTheViews(Brain &b, benchmark::State *reads) {
    QObject::connect(&b, &Brain::changed, &b, [&b, reads] {
        benchmark::DoNotOptimize(b.today());
        benchmark::DoNotOptimize(b.didCount());
        benchmark::DoNotOptimize(b.streak());
        benchmark::DoNotOptimize(b.breakMinutes());
        benchmark::DoNotOptimize(b.blocksToday());
        benchmark::DoNotOptimize(b.lock());
        benchmark::DoNotOptimize(b.progress(QStringLiteral("move")));
        // The workspace's top bar and brief card.
        benchmark::DoNotOptimize(b.houseStats());
        benchmark::DoNotOptimize(b.roomsNeedingYou());
        benchmark::DoNotOptimize(b.houseStats());
        if (reads) reads->counters["reads"] += 1;
    });
}

// Finishing a break (the check-in's "Done"): the last record gets its outcome,
// the history is saved, the views read the day again. Arg: history scale (1 = 45 days).
void BM_PressFinishBreak(benchmark::State &state) {
    QTemporaryDir tmp;
    MemoryDefaults store;
    StillClock clock;
    NoDing ding;
    {
        const auto bytes = encodeHistory(historyOf(clock.t, int(state.range(0))));
        SafeFiles::writeAtomic(QDir(tmp.path()).filePath("history.json"), *bytes);
    }
    Brain b(store, tmp.path(), clock, ding);
    readLikeTheViews(b, nullptr);
    b.saveHistory();  // the first save after the start
    bool done = false;
    for (auto _ : state) {
        QList<Done> h = b.history();
        Done &last = h.last();
        done = !done;
        last.completed = done;
        last.mins = done ? 25.0 : 24.0;
        b.setHistory(h);
        b.saveHistory();
    }
    state.counters["records"] = double(b.history().size());
    state.counters["fileMiB"] = double(QFileInfo(QDir(tmp.path()).filePath("history.json")).size()) / (1 << 20);
}
BENCHMARK(BM_PressFinishBreak)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// Taking a break: a record appended and saved.
void BM_PressTakeBreak(benchmark::State &state) {
    QTemporaryDir tmp;
    MemoryDefaults store;
    StillClock clock;
    NoDing ding;
    {
        const auto bytes = encodeHistory(historyOf(clock.t, int(state.range(0))));
        SafeFiles::writeAtomic(QDir(tmp.path()).filePath("history.json"), *bytes);
    }
    Brain b(store, tmp.path(), clock, ding);
    readLikeTheViews(b, nullptr);
    b.saveHistory();  // the first save after the start
    const QList<Done> start = b.history();
    qint64 n = 0;
    for (auto _ : state) {
        QList<Done> h = b.history();
        Done d;
        d.id = QStringLiteral("stretch");
        d.category = QStringLiteral("move");
        d.at = clock.t.addSecs(-(++n % 600));
        h << d;
        b.setHistory(h);
        b.saveHistory();
        if (n % 200 == 0) {
            state.PauseTiming();
            b.setHistory(start);
            state.ResumeTiming();
        }
    }
    state.counters["records"] = double(start.size());
}
BENCHMARK(BM_PressTakeBreak)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// A to-do ticked off: the to-do list saved, the views read the day again.
void BM_PressToggleTodo(benchmark::State &state) {
    QTemporaryDir tmp;
    MemoryDefaults store;
    StillClock clock;
    NoDing ding;
    {
        const auto bytes = encodeHistory(historyOf(clock.t, int(state.range(0))));
        SafeFiles::writeAtomic(QDir(tmp.path()).filePath("history.json"), *bytes);
    }
    Brain b(store, tmp.path(), clock, ding);
    readLikeTheViews(b, nullptr);
    b.addTodo(QStringLiteral("call the plumber"), false);
    const QString id = b.todos().first().id;
    for (auto _ : state) b.toggleTodo(id);
    state.counters["records"] = double(b.history().size());
}
BENCHMARK(BM_PressToggleTodo)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// The UI thread's longest stall reading each kind of file at its limit.

// The start: the history file read and decoded (the largest history the
// limit lets in, of realistic records).
void BM_StartWithHistoryAtLimit(benchmark::State &state) {
    QTemporaryDir tmp;
    StillClock clock;
    QList<Done> h = historyOf(clock.t, 1);
    const qint64 perRecord = encodeHistory(h)->size() / h.size() + 1;
    h = historyOf(clock.t, int(FileLimits::historyBytes / perRecord / (45 * 14)) + 1);
    h.remove(0, h.size() - FileLimits::historyBytes / perRecord);
    const QByteArray bytes = *encodeHistory(h);
    SafeFiles::writeAtomic(QDir(tmp.path()).filePath("history.json"), bytes);
    for (auto _ : state) {
        MemoryDefaults store;
        NoDing ding;
        Brain b(store, tmp.path(), clock, ding);
        benchmark::DoNotOptimize(b.history().size());
    }
    state.counters["records"] = double(h.size());
    state.counters["fileMiB"] = double(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_StartWithHistoryAtLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// A catalog changed on disk at its limit: the next catalog() reads and decodes it.
void BM_CatalogChangedAtLimit(benchmark::State &state) {
    QTemporaryDir tmp;
    StillClock clock;
    Catalog c = Engine::starterCatalog(clock.t);
    const QList<Activity> base = c.activities;
    for (int i = 0; c.activities.size() < 100000; ++i) {
        Activity a = base[i % base.size()];
        a.id += QStringLiteral("-%1").arg(i);
        a.how += QStringLiteral(" Take your time and enjoy it; come back refreshed (%1).").arg(i);
        c.activities.append(a);
        if (i % 256 == 0 && encodeCatalog(c)->size() > FileLimits::catalogBytes) break;
    }
    QByteArray bytes = *encodeCatalog(c);
    while (bytes.size() > FileLimits::catalogBytes) {
        c.activities.removeLast();
        bytes = *encodeCatalog(c);
    }
    const QString path = QDir(tmp.path()).filePath("activities.json");
    SafeFiles::writeAtomic(path, bytes);
    MemoryDefaults store;
    NoDing ding;
    Brain b(store, tmp.path(), clock, ding);
    for (auto _ : state) {
        state.PauseTiming();
        SafeFiles::writeAtomic(path, bytes);  // a new file: the cache no longer holds
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.catalog());
    }
    state.counters["activities"] = double(c.activities.size());
    state.counters["fileMiB"] = double(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_CatalogChangedAtLimit)->Unit(benchmark::kMillisecond);

// Today's brief at its limit: read when it changes, and the read asked for
// by every sync while it stays as it is.
void BM_BriefAtLimit(benchmark::State &state) {
    QTemporaryDir tmp;
    MemoryDefaults store;
    StillClock clock;
    NoDing ding;
    Brain b(store, tmp.path(), clock, ding);
    QByteArray text;
    while (text.size() < FileLimits::briefBytes - 200)
        text += "## A heading\n\nA paragraph of the brief with *some* emphasis and a [link](https://example.org).\n\n";
    const bool changed = state.range(0) != 0;
    SafeFiles::writeAtomic(b.briefingURL(), text);
    b.loadBriefing();
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            text[0] = text[0] == '#' ? '=' : '#';
            SafeFiles::writeAtomic(b.briefingURL(), text);
            state.ResumeTiming();
        }
        b.loadBriefing();
    }
    state.counters["fileKiB"] = double(text.size()) / 1024;
}
BENCHMARK(BM_BriefAtLimit)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
