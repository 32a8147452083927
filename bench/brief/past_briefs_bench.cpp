// The UI thread with ten past briefs of 19 MiB each in the app folder (a
// script gone wrong on ten days), over the two moments that read the past
// briefs for their picks: the start's context file, and a brief run (the
// context is written before the script starts). Measured (bench/loop_gaps.h):
// the longest gap between two turns of the event loop and the process's peak
// resident memory over the span, with the 1-minute load. Aims: a longest
// stall under 50 ms and a peak within 50 MiB of the resident memory before.
#include "../../tests/brief/run_day.h"
#include "bench/loop_gaps.h"
#include "brief/ai_brief_writer.h"
#include "fake_clipboard.h"

#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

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

// The brief writer over the day, writing its context as the program does.
struct Writer {
    FakeClipboard clipboard;
    AiBriefWriter writer;
    explicit Writer(RunDay &day)
        : writer(*day.brain, day.ding, BriefWriterServices{day.realClock, day.scheduler, clipboard,
                                                           [] { return QStringLiteral("Sam"); }}) {}
    // Writes the context afresh and runs the event loop until it is written.
    void writeContext(RunDay &day) {
        QFile::remove(day.path("context.json"));
        writer.writeContext();
        runUntil([&] { return day.has("context.json"); });
        if (!day.has("context.json")) std::abort();
    }
};

// Measures `work` (which runs the event loop until it is done).
template <typename F>
void measure(benchmark::State &state, F work) {
    double worst = 0, peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunDay day;
        tenLargePastBriefs(day);
        state.ResumeTiming();
        const qint64 before = BenchMemory::startPeak();
        const LoopGaps gaps;
        work(day);
        worst = std::max(worst, gaps.longestMs());
        peakGrowth = std::max(peakGrowth, BenchMemory::peakGrowthMiB(before));
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["peak_rss_growth_mib"] = peakGrowth;
    state.counters["loadavg_1min"] = loadOneMinute();
    state.SetLabel("aim: longest stall under 50 ms, peak growth under 50 MiB");
}

// The start writes the context file (with the picks of the past briefs) from
// the event loop's first turn.
void BM_StartWithTenLargePastBriefs(benchmark::State &state) {
    measure(state, [](RunDay &day) {
        Writer w(day);
        w.writeContext(day);
    });
}
BENCHMARK(BM_StartWithTenLargePastBriefs)->Unit(benchmark::kMillisecond)->Iterations(3);

// A brief run: the context file is written before the script starts (as the
// writer readies a job); the script prints a plain brief.
void BM_BriefRunWithTenLargePastBriefs(benchmark::State &state) {
    measure(state, [](RunDay &day) {
        day.put("brief.sh", printing(kBrief));
        Writer w(day);
        w.writeContext(day);
        ShellScriptRunner::Hooks hooks{nullptr, nullptr};
        day.runner = std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, kKeeper, hooks, day.times,
                                                         day.env, "/home/sam");
        std::optional<bool> ok;
        QTimer::singleShot(0, [&] { day.runner->run(day.path("brief.sh"), false, [&](bool r) { ok = r; }); });
        runUntil([&] { return ok.has_value(); });
        if (ok != true) std::abort();
    });
}
BENCHMARK(BM_BriefRunWithTenLargePastBriefs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
