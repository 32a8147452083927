// What the calendar costs the UI thread over a minute of the program's
// asks, on a fake clock moved a second at a time: each second the stage card
// asks for the next meeting and the tick for the meeting under way, every
// tenth second the status menu opens (its next meeting and calendar list).
// Meanwhile a sync tool (a thread of its own) rewrites 96% of the calendar's
// files, written beside and renamed in. The calendar: one folder of one-off
// events over the month around today (half of them free time), with a few
// weekly series; 50,000 files, and a small one of 500 to compare with.
//
// Measured on the UI thread (its own processor time, which the machine's load
// doesn't stretch): the time inside the asks (all of them, and the slowest
// one), all of the thread's time over the minute (the asks, and the store's
// turns of the event loop: taking in what its reader read, the listings), and
// the longest stall of the event loop (bench/loop_gaps.h). The stall is
// measured in runs of its own (the second argument 1): the timer that marks
// the loop's turns costs the thread more than the calendar does. Each fake
// second lets the event loop run for 150 ms of real time.

#include "../loop_gaps.h"
#include "bench_bridge.h"
#include "bench_reads.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr int kRealMsPerSecond = 150;

// File `i` of the folder, its title marked with the sync tool's `round`.
QByteArray itemText(int i, int round) {
    const QDateTime start = kBenchNow.addSecs(qint64(i % 720 - 480) * 3600 + (i / 720) * 60);
    QByteArray body = "BEGIN:VEVENT\nUID:e" + QByteArray::number(i) + "\nSUMMARY:Event " + QByteArray::number(i) +
                      " r" + QByteArray::number(round) + "\nDTSTART:" + icsStamp(start) + "\nDTEND:" +
                      icsStamp(start.addSecs(1800)) + "\n";
    if (i % 2) body += "TRANSP:TRANSPARENT\n";
    if (i % 250 == 0) body += "RRULE:FREQ=WEEKLY\n";
    body += "END:VEVENT\n";
    return ics(body);
}

QString fileName(const QString &dir, int i) { return dir + QStringLiteral("/e%1.ics").arg(i, 6, 10, QLatin1Char('0')); }

// The root holding the folder "work" of `files` files (gone with it).
std::unique_ptr<QTemporaryDir> makeRoot(int files) {
    auto tmp = std::make_unique<QTemporaryDir>();
    const QString dir = tmp->path() + "/cal/work";
    QDir().mkpath(dir);
    write(dir + "/displayname", "Work");
    for (int i = 0; i < files; ++i) write(fileName(dir, i), itemText(i, 0));
    return tmp;
}

struct Setup : BenchBridge {
    explicit Setup(const QString &root) : BenchBridge(root, true) {
        while (!ding.calAsked()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    }
    // Runs the event loop until the store is idle, and then a little longer.
    void settle() {
        waitForReads(store);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        waitForReads(store);
    }
};

void BM_UiThreadCalendarMinuteWhileSyncRewrites(benchmark::State &state) {
    benchApp();
    const int files = int(state.range(0));
    const int rewritten = files * 96 / 100;
    const auto root = makeRoot(files);
    const QString dir = root->path() + "/cal/work";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Setup s(root->path() + "/cal");
        ++round;
        state.ResumeTiming();

        std::atomic<bool> stop = false;
        std::atomic<int> done = 0;
        std::thread syncTool([&, round] {
            for (int i = 0; i < rewritten && !stop; ++i, ++done) {
                const QString path = fileName(dir, i);
                write(path + ".tmp", itemText(i, round));
                QFile::remove(path);
                QFile::rename(path + ".tmp", path);
            }
        });
        double askMs = 0, slowestAskMs = 0;
        int asks = 0;
        qsizetype menuCalendars = 0;
        bool meetingSeen = false;
        const bool stalls = state.range(1) != 0;
        std::optional<LoopGaps> gaps;
        if (stalls) gaps.emplace();
        const double loopStart = threadCpuMs();
        for (int second = 0; second < 60; ++second) {
            s.scheduler.advance(1);
            const QDateTime endOfToday = s.clock.now().toLocalTime().date().addDays(1).startOfDay();
            auto ask = [&](auto &&f) {
                const double t0 = threadCpuMs();
                f();
                const double took = threadCpuMs() - t0;
                askMs += took;
                slowestAskMs = std::max(slowestAskMs, took);
                ++asks;
            };
            ask([&] { meetingSeen = s.ding.nextMeeting(endOfToday).has_value() || meetingSeen; });  // the stage card
            ask([&] { benchmark::DoNotOptimize(s.ding.meetingNow()); });                             // the tick
            if (second % 10 == 0) {                                                                   // the menu
                ask([&] { benchmark::DoNotOptimize(s.ding.nextMeeting(endOfToday)); });
                ask([&] { menuCalendars = s.ding.calendarChoices().size(); });
            }
            QEventLoop loop;
            QTimer::singleShot(kRealMsPerSecond, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double loopMs = threadCpuMs() - loopStart;
        const double stallMs = gaps ? gaps->longestMs() : 0;
        stop = true;
        syncTool.join();

        state.counters["askCpuMs"] = askMs;
        state.counters["slowestAskCpuMs"] = slowestAskMs;
        state.counters["asks"] = asks;
        if (stalls)
            state.counters["longestStallMs"] = stallMs;
        else
            state.counters["uiThreadCpuMs"] = loopMs;
        state.counters["filesRewritten"] = done.load();
        state.counters["menuCalendars"] = double(menuCalendars);
        state.counters["meetingSeen"] = meetingSeen;
        state.counters["loadavg1"] = loadOneMinute();
    }
}
BENCHMARK(BM_UiThreadCalendarMinuteWhileSyncRewrites)
    ->ArgsProduct({{500, 50000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
