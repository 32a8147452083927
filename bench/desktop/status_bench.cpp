// What the status item costs on each half-second tick: the title and badge,
// and the tray glyph (the icon itself is painted only when the glyph changes).

#include "app/desktop/status_text.h"
#include "platform/tray/tray_glyph.h"

#include <benchmark/benchmark.h>

static void StatusTitleAndBadge(benchmark::State &state) {
    StatusInputs in;
    in.now = QDateTime::fromSecsSinceEpoch(1765526400, Qt::UTC);
    in.stage = Stage::working;
    in.mode = WorkMode::classic;
    in.endAt = in.now.addSecs(1234);
    for (auto _ : state) {
        in.now = in.now.addMSecs(500);
        benchmark::DoNotOptimize(statusText(in));
    }
}
BENCHMARK(StatusTitleAndBadge);

static void TrayGlyphOfTitle(benchmark::State &state) {
    const QString title = QStringLiteral("🍅 12:34");
    for (auto _ : state) benchmark::DoNotOptimize(trayGlyphFor(title));
}
BENCHMARK(TrayGlyphOfTitle);
