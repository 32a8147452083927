// A simulated eight-hour classic day on the fake clock: 57,600 ticks and
// about 30 breaks, answered at once. Reports the time of one tick (mean, p99,
// max; all ticks and the ungated ones, whose whole second is not a multiple
// of 3) and the resident memory before and after the day.
#include "../../tests/support/day_rig.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

long rssKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Bytes handed out by malloc and not yet freed.
double heapKb() { return double(mallinfo2().uordblks) / 1024.0; }

struct Figures {
    double mean = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> us) {
    Figures f;
    if (us.empty()) return f;
    double sum = 0;
    for (double v : us) sum += v;
    f.mean = sum / double(us.size());
    std::sort(us.begin(), us.end());
    f.p99 = us[size_t(double(us.size() - 1) * 0.99)];
    f.max = us.back();
    return f;
}

// The fakes keep a record of every call for the tests; a long run drops it, so
// what grows is the controller's and the day model's own.
void forgetRecords(DayRig &rig) {
    rig.brief.calls.clear();
    rig.windows.calls.clear();
    rig.ding.calls.clear();
    rig.ding.scheduledTitles.clear();
    rig.ding.cancelled.clear();
    rig.relay.calls.clear();
    rig.relay.started.clear();
    rig.relay.finished.clear();
    rig.relay.pushes.clear();
    rig.sounds.clear();
    rig.overlay.calls.clear();
    rig.panel.shown.clear();
    rig.watcher.asked.clear();
}

// Runs `hours` of the day; returns the tick times in µs (all, ungated) and the breaks taken.
int runDay(DayRig &rig, double hours, std::vector<double> *all, std::vector<double> *ungated) {
    int breaks = 0;
    const int ticks = int(hours * 3600 * 2);
    for (int i = 0; i < ticks; ++i) {
        rig.scheduler.advance(0.5);  // spins, landings, reminders' clean-up
        const qint64 w = rig.now().toSecsSinceEpoch();
        const auto t0 = std::chrono::steady_clock::now();
        rig.app->tick();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (all) all->push_back(us);
        if (ungated && w % 3 != 0) ungated->push_back(us);
        // The user answers every screen at once.
        Brain &b = rig.b();
        if (b.stage() == Stage::choosing && b.act() && !b.spinning()) {
            rig.app->goBreak();
            ++breaks;
        } else if (b.stage() == Stage::breakDone) {
            rig.app->finishBreak(true);
        }
    }
    return breaks;
}

void BM_EightHourDay(benchmark::State &state) {
    for (auto _ : state) {
        DayRig rig(berlin(2026, 12, 14, 8, 0));
        rig.classic();
        rig.morningDone();
        rig.defaults.setInt("work", 10);
        rig.defaults.setInt("break", 6);
        rig.defaults.setInt("cap", 100);
        rig.ding.answerAtOnce = true;
        rig.ding.meetings = {{berlin(2026, 12, 14, 11, 0), berlin(2026, 12, 14, 11, 30), QString("Standup")}};
        rig.start();
        rig.scheduler.cancel(rig.app->tickJob());  // the benchmark calls the tick itself
        rig.app->startWork();

        std::vector<double> all, ungated;
        all.reserve(60000);
        ungated.reserve(40000);
        runDay(rig, 0.5, nullptr, nullptr);  // warm-up: caches, first files
        const long before = rssKb();
        int breaks = 0;
        long afterFirstHour = 0;
        double heapFirstHour = 0;
        for (int hour = 0; hour < 8; ++hour) {
            breaks += runDay(rig, 1, &all, &ungated);
            forgetRecords(rig);
            if (hour == 0) afterFirstHour = rssKb(), heapFirstHour = heapKb();
        }
        const long after = rssKb();

        const Figures a = figures(all), u = figures(ungated);
        state.counters["ticks"] = double(all.size());
        state.counters["breaks"] = breaks;
        state.counters["mean_us"] = a.mean;
        state.counters["p99_us"] = a.p99;
        state.counters["max_us"] = a.max;
        state.counters["ungated_mean_us"] = u.mean;
        state.counters["ungated_p99_us"] = u.p99;
        state.counters["rss_before_kb"] = double(before);
        state.counters["rss_after_kb"] = double(after);
        state.counters["rss_hours_2_to_8_kb"] = double(after - afterFirstHour);
        state.counters["heap_hours_2_to_8_kb"] = heapKb() - heapFirstHour;
        state.counters["history"] = double(rig.b().history().size());
        state.counters["pending_jobs"] = rig.scheduler.pending();
    }
}
BENCHMARK(BM_EightHourDay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Eight hours with a paused block: the tick alone, no breaks.
void BM_PausedDay(benchmark::State &state) {
    for (auto _ : state) {
        DayRig rig(berlin(2026, 12, 14, 8, 0));
        rig.classic();
        rig.morningDone();
        rig.start();
        rig.scheduler.cancel(rig.app->tickJob());
        rig.app->startWork();
        rig.app->pauseWork();
        std::vector<double> all;
        all.reserve(60000);
        runDay(rig, 0.5, nullptr, nullptr);
        runDay(rig, 1, &all, nullptr);
        forgetRecords(rig);
        const double heap = heapKb();
        for (int hour = 1; hour < 8; ++hour) {
            runDay(rig, 1, &all, nullptr);
            forgetRecords(rig);
        }
        const Figures a = figures(all);
        state.counters["mean_us"] = a.mean;
        state.counters["p99_us"] = a.p99;
        state.counters["heap_hours_2_to_8_kb"] = heapKb() - heap;
    }
}
BENCHMARK(BM_PausedDay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
