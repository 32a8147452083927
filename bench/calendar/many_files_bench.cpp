// A calendar folder of many small files, each with five events that repeat
// every minute (1,440 times a day each, within what the rule screen lets
// through): the peak memory of the first read (the growth of the process's
// high-water mark), the main thread's longest stall from the store's making
// until its reader's work is taken in, while today's events are asked for
// every 100 ms as the program's views do, and how long the store takes to go
// (as at quit) while its reader is in the middle of the folder's first read.
// The folder is made in a temporary folder and removed after.

#include "../loop_gaps.h"
#include "bench_fixture.h"
#include "bench_reads.h"
#include "platform/stores/vdir_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QByteArray minutely(int i) {
    QByteArray body;
    for (int e = 0; e < 5; ++e)
        body += "BEGIN:VEVENT\nUID:m" + QByteArray::number(i) + "-" + QByteArray::number(e) + "\nSUMMARY:Tick " +
                QByteArray::number(e) + "\nDTSTART:" + icsStamp(kBenchNow.addDays(-3).addSecs(e * 7)) +
                "\nDURATION:PT5S\nRRULE:FREQ=MINUTELY\nEND:VEVENT\n";
    QByteArray t = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//bench//bench//EN\n" + body + "END:VCALENDAR\n";
    return t.replace("\n", "\r\n");
}

// The folder of `files` such files, in its own temporary folder (gone with it).
std::unique_ptr<QTemporaryDir> makeFolder(int files) {
    auto tmp = std::make_unique<QTemporaryDir>();
    const QString dir = tmp->path() + "/cal/ticks";
    QDir().mkpath(dir);
    for (int i = 0; i < files; ++i) {
        QFile f(dir + QStringLiteral("/t%1.ics").arg(i, 6, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) break;
        f.write(minutely(i));
    }
    return tmp;
}

VdirConfig config(const QTemporaryDir &tmp) { return VdirConfig{{VdirRoot{tmp.path() + "/cal", false}}, {}, {}}; }

void BM_ManySmallFiles(benchmark::State &state) {
    benchApp();
    const auto tmp = makeFolder(int(state.range(0)));
    for (auto _ : state) {
        const qint64 startKiB = BenchMemory::startPeak();
        LoopGaps gaps;
        qsizetype today = 0;
        {
            VdirCalStore store(config(*tmp));
            QStringList ids;
            for (const CalCollection &c : store.calendars(CalEntity::Events)) ids << c.id;
            QTimer ask;
            ask.setInterval(100);
            const QDateTime day = kBenchNow.date().startOfDay(Qt::UTC);
            QObject::connect(&ask, &QTimer::timeout, [&] { today = store.events(day, day.addDays(1), ids).size(); });
            ask.start();
            waitForReads(store);
            today = store.events(day, day.addDays(1), ids).size();
            state.counters["peakGrowthMiB"] = BenchMemory::peakGrowthMiB(startKiB);
            state.counters["longestStallMs"] = gaps.longestMs();
        }
        state.counters["todayFound"] = double(today);
        state.counters["loadavg1"] = loadOneMinute();
    }
}
BENCHMARK(BM_ManySmallFiles)->Arg(2000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The store goes while its reader is at the folder's first read: the longest
// it took to go, made and let read for 0, 100, 300, 1,000 and 3,000 ms.
void BM_QuitWhileReading(benchmark::State &state) {
    benchApp();
    const auto tmp = makeFolder(int(state.range(0)));
    for (auto _ : state) {
        double longestMs = 0;
        int whileReading = 0;
        for (const int afterMs : {0, 100, 300, 1000, 3000}) {
            auto store = std::make_unique<VdirCalStore>(config(*tmp));
            store->calendars(CalEntity::Events);
            QElapsedTimer since;
            since.start();
            while ((store->reading() || store->expanding()) && since.elapsed() < afterMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            if (!store->reading() && !store->expanding()) continue;
            ++whileReading;
            QElapsedTimer quit;
            quit.start();
            store.reset();
            longestMs = std::max(longestMs, quit.nsecsElapsed() / 1e6);
        }
        state.counters["longestQuitMs"] = longestMs;
        state.counters["quitsWhileReading"] = whileReading;
    }
}
BENCHMARK(BM_QuitWhileReading)->Arg(2000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
