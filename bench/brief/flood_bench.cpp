// The UI thread while a brief script floods: its output, its errors, its
// brief (the run is cut at the limit), and for scale a script that prints a
// plain brief. Measured: the longest gap between two turns of the event loop
// from the call that starts the run to its judging (a 1 ms timer marks the
// turns), the worst over the iterations. Aim: under 50 ms.
#include "../../tests/brief/run_day.h"
#include "bench/loop_gaps.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void flood(benchmark::State &state, const char *script) {
    double worst = 0;
    for (auto _ : state) {
        RunDay day;
        const LoopGaps gaps;
        const auto ok = day.run(script);
        worst = std::max(worst, gaps.longestMs());
        benchmark::DoNotOptimize(ok);
    }
    state.counters["longest_stall_ms"] = worst;
    state.SetLabel("aim: longest stall under 50 ms");
}

}  // namespace

BENCHMARK_CAPTURE(flood, output, "exec yes\n")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(flood, errors, "exec yes >&2\n")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(flood, brief, "exec yes > \"$WRENFIELD_OUT\"\n")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(flood, plain_brief,
                  "printf '# A day\\n## Word\\n**Hygge** by the fire, with a long enough line.\\n'\n")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
