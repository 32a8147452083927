// The UI thread with ten past briefs of 19 MiB each in the app folder (a
// script gone wrong on ten days), over the two moments that read the past
// briefs for their picks: the start's context file, and a brief run (the
// context is written before the script starts). Measured: the longest gap
// between two turns of the event loop (a 1 ms timer marks the turns) and the
// process's peak resident memory over the measured span (the kernel's
// high-water mark, reset first), with the 1-minute load. Aims: a longest
// stall under 50 ms and a peak within 50 MiB of the resident memory before.
#include "../../tests/brief/run_day.h"
#include "brief/context_writer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kPastBriefBytes = qint64(19) << 20;

// Ten past briefs of 19 MiB, full of headings and picks, dated within the 45 days read.
void tenLargePastBriefs(BriefDay &day) {
    QByteArray text = "# A long day\n";
    for (int i = 0; text.size() < kPastBriefBytes; ++i)
        text += "## Word " + QByteArray::number(i % 50) + "\n**Pick number " + QByteArray::number(i) +
                "** in a line of the brief.\n";
    text.truncate(kPastBriefBytes);
    const QDate today = day.brain->cal().date(day.clock.now());
    for (int d = 1; d <= 10; ++d) day.put("briefing-" + today.addDays(-d).toString("yyyy-MM-dd") + ".md", text);
}

qint64 statusKiB(const char *field) {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    qint64 kib = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kib = std::atoll(line + n);
    std::fclose(f);
    return kib;
}

// Resets the kernel's high-water mark of the resident memory to what is resident now.
void resetPeak() {
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double loadOneMinute() {
    double one = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

// Measures `work` (which runs the event loop until it is done): the longest
// gap between two turns of the loop, and the peak resident memory above what
// was resident before.
template <typename F>
void measure(benchmark::State &state, F work) {
    qint64 worst = 0, peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunDay day;
        tenLargePastBriefs(day);
        state.ResumeTiming();
        malloc_trim(0);  // what earlier iterations freed is not resident any more
        resetPeak();
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        beat.start(1);
        work(day);
        longest = std::max(longest, clock.nsecsElapsed() - last);
        worst = std::max(worst, longest);
        peakGrowth = std::max(peakGrowth, statusKiB("VmHWM:") - before);
    }
    state.counters["longest_stall_ms"] = double(worst) / 1e6;
    state.counters["peak_rss_growth_mib"] = double(peakGrowth) / 1024.0;
    state.counters["loadavg_1min"] = loadOneMinute();
    state.SetLabel("aim: longest stall under 50 ms, peak growth under 50 MiB");
}

// The start writes the context file (with the picks of the past briefs) from
// the event loop's first turn.
void BM_StartWithTenLargePastBriefs(benchmark::State &state) {
    measure(state, [](RunDay &day) {
        ContextWriter writer(*day.brain, day.ding, [] { return QStringLiteral("Sam"); });
        bool written = false;
        QTimer::singleShot(0, [&] {
            writer.write(day.clock.now());
            written = true;
        });
        runUntil([&] { return written; });
        if (!day.has("context.json")) std::abort();
    });
}
BENCHMARK(BM_StartWithTenLargePastBriefs)->Unit(benchmark::kMillisecond)->Iterations(3);

// A brief run: the context file is written before the script starts; the
// script prints a plain brief.
void BM_BriefRunWithTenLargePastBriefs(benchmark::State &state) {
    measure(state, [](RunDay &day) {
        day.put("brief.sh", printing(kBrief));
        ContextWriter writer(*day.brain, day.ding, [] { return QStringLiteral("Sam"); });
        ShellScriptRunner::Hooks hooks{[&] { writer.write(day.realClock.now()); }, nullptr};
        day.runner = std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, hooks, day.times,
                                                         day.env, "/home/sam");
        std::optional<bool> ok;
        QTimer::singleShot(0, [&] { day.runner->run(day.path("brief.sh"), false, [&](bool r) { ok = r; }); });
        runUntil([&] { return ok.has_value(); });
        if (ok != true) std::abort();
    });
}
BENCHMARK(BM_BriefRunWithTenLargePastBriefs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
