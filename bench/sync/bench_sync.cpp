// The relay client's heavy paths:
// - a full sync whose reply carries 1,000 directives and 1,000 audibles, merged
//   into a cache that already holds as many (decode, merge, save; the loopback
//   round trip included);
// - the wheel's extra activities over 1,000 live phone missions;
// - a head poll on the loopback, in CPU time (the fake relay answers in the
//   same process, so its share is counted too), with the heap's growth over
//   10,000 of them;
// - a reconcile pass of the controller over the finished phone breaks of a
//   reply of 1,000 already taken in (the relay client keeps the 630 of the
//   history's 45 days; 200 are still in the processed list, the rest found in
//   the history): nothing changes and no file is written;
// - a reconcile pass of the controller taking in 10,000 finished phone breaks
//   at once (its history saved);
// - the longest the program's thread is kept from its events (a heartbeat
//   timer's longest gap) while a sync takes in a reply of 10,000 finished
//   phone breaks through the controller, and while a 100 MB chunked reply
//   pours in from a relay on a thread of its own; with the growth of the
//   process's resident memory.

#include "day_rig.h"
#include "fake_manual_clock.h"
#include "fake_relay_server.h"
#include "platform/stores/memory_defaults.h"
#include "platform/secrets/memory_secret_store.h"
#include "sync/dispatch_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <ctime>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_sync";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

template <typename F>
void spinUntil(F done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Outside a running event loop, finished replies and closed sockets are only
    // deleted when asked: as the program's own loop does at every turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

SyncDirective directive(int i, const QString &prefix) {
    SyncDirective d;
    d.id = prefix + QString::number(i);
    d.headline = "Walk";
    d.subline = "Around the block, phone in the pocket.";
    d.startedAt = kNow.addSecs(-i * 60);
    d.endsAt = d.startedAt.addSecs(600);
    d.source = "phone";
    return d;
}

SyncAudible audible(int i, const QString &prefix) {
    SyncAudible a;
    a.id = prefix + QString::number(i);
    a.headline = i % 2 ? "DO SOME PUSH-UPS" : "Walk the park loop near 3 fog cells";
    a.detail = "Clear the fog map near the frontier pins.";
    a.bucket = i % 3 ? QString("legs") : QString("run");
    a.createdAt = kNow.addSecs(-i);
    return a;
}

struct Bench {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    MemorySecretStore secrets;
    ManualClock clock{kNow};
    FakeRelayServer relay;
    std::unique_ptr<DispatchSync> sync;

    Bench() {
        defaults.setString("syncURL", relay.url().toString());
        secrets.values.insert("syncToken", "bench-token");
        DispatchSyncSetup s;
        s.dir = dir.path();
        s.defaults = &defaults;
        s.secrets = &secrets;
        s.clock = &clock;
        sync = std::make_unique<DispatchSync>(s);
    }
};

void BM_SyncMerge1000(benchmark::State &state) {
    ensureApp();
    Bench b;
    QList<SyncAudible> cached;
    for (int i = 0; i < 1000; ++i) cached << audible(i, "old-");
    b.sync->ingestAudiblesForTesting(cached);
    QJsonArray directives, audibles;
    for (int i = 0; i < 1000; ++i) {
        directives.append(directive(i, "d-").toJson());
        audibles.append(audible(i, "new-").toJson());
    }
    b.relay.script(
        "/v1/sync",
        {200, QJsonDocument(QJsonObject{{"ok", true}, {"seq", 9}, {"directives", directives}, {"audibles", audibles}})
                  .toJson(QJsonDocument::Compact)});
    for (auto _ : state) {
        bool done = false;
        b.sync->syncNow(std::nullopt, std::nullopt, [&](bool ok) {
            if (!ok) abort();
            done = true;
        });
        spinUntil([&] { return done; });
    }
    state.counters["cached_audibles"] = double(b.sync->state().audibles.size());
    state.counters["remote_directives"] = double(b.sync->state().remoteDirectives.size());
}
BENCHMARK(BM_SyncMerge1000)->Unit(benchmark::kMillisecond);

void BM_WheelActivities1000(benchmark::State &state) {
    ensureApp();
    Bench b;
    QList<SyncAudible> live;
    for (int i = 0; i < 1000; ++i) live << audible(i, "m-");
    b.sync->ingestAudiblesForTesting(live);
    Catalog catalog;
    catalog.categories.insert("movement-hard", {});
    catalog.categories.insert("outdoors", {});
    qsizetype n = 0;
    for (auto _ : state) {
        const QList<Activity> acts = b.sync->wheelActivities(catalog, kNow);
        n = acts.size();
        benchmark::DoNotOptimize(acts);
    }
    state.counters["activities"] = double(n);
}
BENCHMARK(BM_WheelActivities1000)->Unit(benchmark::kMillisecond);

void BM_HeadPoll(benchmark::State &state) {
    ensureApp();
    Bench b;
    b.relay.script("/v1/head", {200, R"({"ok":true,"seq":0})"});
    auto poll = [&] {
        b.sync->pollHeadAndSyncIfNeeded([] {});
        spinUntil([&] { return !b.sync->checkingHead(); });
        b.relay.requests.clear();  // the fake's own record of requests is not the client's heap
    };
    for (int i = 0; i < 200; ++i) poll();  // warm: connections, caches
    const size_t heapBefore = mallinfo2().uordblks;
    for (auto _ : state) poll();
    state.counters["heap_growth_kib"] = (double(mallinfo2().uordblks) - double(heapBefore)) / 1024.0;
}
BENCHMARK(BM_HeadPoll)->Iterations(10000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_ReconcileProcessed1000(benchmark::State &state) {
    ensureApp();
    Bench b;
    // 1,000 finished phone breaks, one every 6,180 s back from now: the newest
    // 630 fall inside the history's 45 days.
    QJsonArray directives;
    QList<Done> history;
    QStringList processed;
    for (int i = 999; i >= 0; --i) {
        SyncDirective d = directive(i, "p-");
        d.startedAt = kNow.addSecs(-qint64(i) * 6180 - 600);
        d.endsAt = d.startedAt.addSecs(600);
        d.activityID = QString("walk");
        d.completed = true;
        directives.append(d.toJson());
        if (d.startedAt >= kNow.addDays(-45)) history << Done{"walk", "outdoors", d.startedAt, true, {}, {}, 10.0, {}};
        if (i < 200) processed << d.id;
    }
    b.relay.script("/v1/sync", {200, QJsonDocument(QJsonObject{{"ok", true}, {"seq", 1}, {"directives", directives}})
                                         .toJson(QJsonDocument::Compact)});
    bool synced = false;
    b.sync->syncNow(std::nullopt, std::nullopt, [&](bool ok) { synced = ok; });
    spinUntil([&] { return synced || !b.sync->syncing(); });
    if (!synced || b.sync->state().remoteDirectives.size() != 630) abort();

    // The controller over that relay client, with the history and processed list.
    DayRig rig(kNow);
    DispatchSync *client = b.sync.get();
    rig.neighbours.relay = [client] { return std::shared_ptr<RelayClient>(client, [](RelayClient *) {}); };
    rig.make();
    rig.b().setHistory(history);
    rig.b().saveHistory();
    if (rig.b().history().size() != 630) abort();
    rig.defaults.setStringList("syncedRemoteDirectiveIDs", processed);
    // Files dated long ago: any write would show.
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const QStringList files{rig.b().historyURL(), QDir(b.dir.path()).filePath("sync-cache.json")};
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(old, QFileDevice::FileModificationTime)) abort();
    }

    for (auto _ : state) rig.app->reconcileRemoteDirectives();

    int written = 0;
    for (const QString &path : files) written += QFileInfo(path).lastModified().toUTC() != old;
    if (written || rig.b().history().size() != 630 || rig.b().stage() != Stage::workReady) abort();
    state.counters["files_written"] = written;
    state.counters["history"] = double(rig.b().history().size());
    rig.app.reset();
}
BENCHMARK(BM_ReconcileProcessed1000)->Unit(benchmark::kMicrosecond);

void BM_ReconcileTakesIn10000(benchmark::State &state) {
    ensureApp();
    DayRig rig(kNow);
    rig.morningDone();
    rig.make();
    QList<RelayClient::SharedBreak> directives;
    for (int i = 0; i < 10000; ++i)
        directives << RelayClient::SharedBreak{QStringLiteral("n%1").arg(i), "Walk", "Around the block.", "🚶",
                                               QString("run"), std::nullopt, kNow.addSecs(-86400 + 8 * i),
                                               kNow.addSecs(-86400 + 8 * i + 300), "phone", true, std::nullopt,
                                               std::nullopt};
    rig.relay.directives = directives;
    for (auto _ : state) {
        state.PauseTiming();
        rig.b().setHistory({});
        rig.defaults.remove("syncedRemoteDirectiveIDs");
        state.ResumeTiming();
        rig.app->reconcileRemoteDirectives();
    }
    if (rig.b().history().size() != 10000) abort();
    state.counters["history"] = double(rig.b().history().size());
}
BENCHMARK(BM_ReconcileTakesIn10000)->Unit(benchmark::kMillisecond);

qint64 residentKiB() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(1).toLongLong() * 4;
}

// CPU time of the calling thread, in nanoseconds.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs the event loop until `done` holds, with a heartbeat that fires whenever
// the loop is free; reports the heartbeat's longest gap (wall time, which on a
// busy machine includes time the thread waited for a processor), the most
// processor time the thread spent between two beats, and the resident
// memory's largest growth.
template <typename F>
void measureStall(benchmark::State &state, F done) {
    const qint64 rssBefore = residentKiB();
    qint64 rssPeak = rssBefore, longest = 0, longestCpu = 0, cpuAt = threadCpuNs();
    QElapsedTimer gap;
    gap.start();
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = qMax(longest, gap.nsecsElapsed());
        const qint64 cpu = threadCpuNs();
        longestCpu = qMax(longestCpu, cpu - cpuAt);
        rssPeak = qMax(rssPeak, residentKiB());
        cpuAt = threadCpuNs();
        gap.restart();
    });
    heartbeat.start();
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    heartbeat.stop();
    state.counters["longest_stall_ms"] = double(longest) / 1e6;
    state.counters["longest_busy_cpu_ms"] = double(longestCpu) / 1e6;
    state.counters["rss_growth_mib"] = double(rssPeak - rssBefore) / 1024.0;
    std::FILE *load = std::fopen("/proc/loadavg", "r");
    double one = 0;
    if (load && std::fscanf(load, "%lf", &one) == 1) state.counters["loadavg_1min"] = one;
    if (load) std::fclose(load);
}

void BM_StallTakingIn10000RemoteBreaks(benchmark::State &state) {
    ensureApp();
    for (auto _ : state) {
        Bench b;
        QJsonArray directives;
        for (int i = 0; i < 10000; ++i) {
            SyncDirective d = directive(i, "x-");
            d.startedAt = kNow.addSecs(-86400 + 8 * i);
            d.endsAt = d.startedAt.addSecs(300);
            d.completed = true;
            directives.append(d.toJson());
        }
        // The relay answers from a thread of its own: its work is not the program's.
        FirehoseServer relay(
            QJsonDocument(QJsonObject{{"ok", true}, {"seq", 1}, {"directives", directives}}).toJson(QJsonDocument::Compact));
        b.defaults.setString("syncURL", relay.url().toString());
        DayRig rig(kNow);
        DispatchSync *client = b.sync.get();
        rig.neighbours.relay = [client] { return std::shared_ptr<RelayClient>(client, [](RelayClient *) {}); };
        rig.morningDone();
        rig.make();
        const qsizetype before = rig.b().history().size();
        rig.app->syncNow();
        measureStall(state, [&] { return !client->syncing() && rig.b().history().size() > before; });
        state.counters["taken_in"] = double(rig.b().history().size() - before);
        rig.app.reset();
    }
}
BENCHMARK(BM_StallTakingIn10000RemoteBreaks)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StallTakingA100MBReply(benchmark::State &state) {
    ensureApp();
    for (auto _ : state) {
        Bench b;
        FirehoseServer flood(qint64(100) << 20);
        b.defaults.setString("syncURL", flood.url().toString());
        std::optional<bool> synced;
        b.sync->syncNow(std::nullopt, std::nullopt, [&](bool ok) { synced = ok; });
        measureStall(state, [&] { return synced.has_value(); });
        if (*synced) abort();
        state.counters["relay_wrote_mib"] = double(flood.bytesWritten()) / 1048576.0;
    }
}
BENCHMARK(BM_StallTakingA100MBReply)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
