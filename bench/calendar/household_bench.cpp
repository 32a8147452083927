// household() as the tick (each minute) and every spin run it: the shared
// calendar holds 8 days of both members' room events (about 200) among 300
// other events, read against a catalog of 40 rooms. A third of the other
// member's events name their room differently, so they are matched by words.
// Steady state (nothing changed on disk) must stay under 2 ms. The first read
// runs on the store's reader thread; it is measured until it is taken in.

#include "calendar/ding.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/vdir_store.h"
#include "platform/stores/memory_defaults.h"
#include "bench_fixture.h"
#include "bench_reads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QDateTime kNow(QDate(2026, 6, 10), QTime(9, 40), Qt::UTC);
const QString kMe = QStringLiteral("11111111-2222-3333-4444-555555555555");
const char *const kWords[] = {"kitchen", "bath",    "hall",   "office", "garage", "porch", "attic",   "cellar",
                              "pantry",  "laundry", "closet", "stairs", "garden", "study", "nursery", "den"};

QString roomId(int i) { return QStringLiteral("clean-%1-%2").arg(QLatin1String(kWords[i % 16])).arg(i); }
QString roomName(int i) { return QStringLiteral("%1 corner %2").arg(QLatin1String(kWords[i % 16])).arg(i); }

Catalog rooms() {
    Catalog c;
    for (int i = 0; i < 40; ++i) {
        Activity a;
        a.id = roomId(i);
        a.emoji = "🧹";
        a.name = roomName(i);
        a.category = "home";
        a.groups = QStringList{"clean"};
        c.activities << a;
    }
    return c;
}

const QString &fixtureRoot() {
    static QTemporaryDir tmp;
    static QString root;
    if (!root.isEmpty()) return root;
    root = tmp.path() + "/cal";
    const QString home = root + "/home";
    QDir().mkpath(home);
    QFile name(home + "/displayname");
    name.open(QIODevice::WriteOnly);
    name.write("Wrenfield Home");
    QRandomGenerator rng(7);
    auto write = [&](int i, const QByteArray &extra) {
        const QDateTime start = kNow.addSecs(-qint64(rng.bounded(8 * 86400)) + 3 * 3600);
        QFile f(home + QString("/e%1.ics").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(ics("BEGIN:VEVENT\nUID:e" + QByteArray::number(i) + "\nSUMMARY:Event " + QByteArray::number(i) +
                    "\nDTSTART:" + icsStamp(start) + "\nDTEND:" + icsStamp(start.addSecs(1500)) + "\n" + extra +
                    "END:VEVENT\n"));
    };
    const char *const states[] = {"claimed", "done", "done", "spotless", "skipped"};
    for (int i = 0; i < 200; ++i) {
        const int r = int(rng.bounded(40));
        const bool mine = i % 2 == 0;
        // A third of the other member's ids differ from this catalog's.
        const QString id =
            !mine && i % 3 == 0 ? QStringLiteral("deep-%1").arg(QLatin1String(kWords[r % 16])) : roomId(r);
        const QByteArray link = "URL:wrenfield://room?id=" + id.toUtf8() +
                                "&name=" + QUrl::toPercentEncoding(roomName(r)) +
                                "&by=" + (mine ? kMe.toUtf8() : QByteArray("OTHER")) +
                                "&who=Bo&state=" + states[i % 5] + "&mess=" + QByteArray::number(1 + i % 3) + "\n";
        write(i, link);
    }
    for (int i = 200; i < 500; ++i) write(i, "DESCRIPTION:Not a room event\n");
    return root;
}

struct Setup {
    ManualClock clock{kNow};
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    VdirCalStore store{VdirConfig{{VdirRoot{fixtureRoot(), false}}, {}, {}}};
    Ding ding{store, prefs, clock, scheduler, notifier};
    Setup() {
        prefs.setString("houseMe", kMe);
        ding.requestCalendar();
        QCoreApplication::processEvents();
    }
};

void BM_HouseholdFirstRead(benchmark::State &state) {
    benchApp();
    const Catalog catalog = rooms();
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>();
        state.ResumeTiming();
        s->ding.household(catalog);
        waitForReads(s->store);
        benchmark::DoNotOptimize(s->ding.household(catalog));
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HouseholdFirstRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HouseholdSteadyState(benchmark::State &state) {
    benchApp();
    const Catalog catalog = rooms();
    Setup s;
    s.ding.household(catalog);
    waitForReads(s.store);
    const HouseholdView first = s.ding.household(catalog);
    const quint64 reads = s.store.filesRead();
    for (auto _ : state) {
        s.clock.advanceMs(60000);  // the next minute; nothing changed on disk
        benchmark::DoNotOptimize(s.ding.household(catalog));
        s.clock.advanceMs(-60000);
    }
    state.counters["entries"] = double(first.entries.size());
    state.counters["live"] = double(first.live.size());
    state.counters["filesRead"] = double(s.store.filesRead() - reads);
}
BENCHMARK(BM_HouseholdSteadyState)->Unit(benchmark::kMicrosecond);

}  // namespace
