// The relay client's heavy paths:
// - a full sync whose reply carries 1,000 directives and 1,000 audibles, merged
//   into a cache that already holds as many (decode, merge, save; the loopback
//   round trip included);
// - the wheel's extra activities over 1,000 live phone missions;
// - a head poll on the loopback, in CPU time (the fake relay answers in the
//   same process, so its share is counted too), with the heap's growth over
//   10,000 of them;
// - a reconcile pass of the controller over 1,000 finished phone breaks already
//   taken in (200 still in the processed list, the rest found in the 630
//   history records or older than the history's 45 days): nothing changes and
//   no file is written.

#include "day_rig.h"
#include "fake_manual_clock.h"
#include "fake_relay_server.h"
#include "platform/stores/memory_defaults.h"
#include "platform/secrets/memory_secret_store.h"
#include "sync/dispatch_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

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
    if (!synced || b.sync->state().remoteDirectives.size() != 1000) abort();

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

}  // namespace
