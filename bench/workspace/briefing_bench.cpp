// Build and first paint of the brief reader card at 660×740: a typical morning brief, and
// briefs of unmatched "*", "_", "[" and backticks (256 KB to 1 MB, as many short lines and as
// one long line) to show the cost stays linear in the brief's size.
#include "tests/support/fake_manual_clock.h"
#include "platform/opener/recording_opener.h"
#include "brief_reader/briefing_view.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {
// Makes the application once, on the first call, and hands the same one to later calls. It is
// never deleted. `argc` and `argv` are static because QApplication keeps referring to them for as
// long as it lives.
QApplication &app() {
    static int argc = 1;
    static char name[] = "workspace_briefing_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        // Must come before the constructor, which picks the platform plugin; set later, it would
        // have no effect.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

const char *kSample = R"(# **A bright, steady Tuesday**
Clear skies until mid-afternoon; the calendar leaves the morning *open* for deep work.
A light breeze keeps the porch cool: a good place for the first break.

## Weather and daylight
- Sunrise 6:58, sunset 17:41: **10 h 43 min** of light.
- 14 °C by noon, showers after 16:00; take the walk early.

## Today
- 10:30 Design review (45 min) — bring the *two* sketches.
- 14:00 Call with the printer about the proofs.
- Evening free: the [library](https://library.example/events) has a reading at 19:00.

## Around the home
- The kitchen hasn't been reset in three days; ten minutes after lunch clears it.
- Water the basil on the windowsill.

## Word of the day
**Sonder** — the realisation that each passer-by lives a life as vivid as your own.

## Yesterday's nudge
You took 6 breaks and stood up for 52 minutes. Keep the first break before 10:00.
`brief.sh` ran in 4 s.)";

// `bytes` counts UTF-16 units of the QString. Whole units are appended, so the text can run
// slightly over: 262,144 asked for on one line gives 10,083 units of 26, or 262,158.
QString unmatched(qsizetype bytes, bool oneLine) {
    const QString unit = QStringLiteral("a *word _then [more `code ");  // every marker left open
    QString line;
    QString text;
    text.reserve(bytes + 80);
    while (text.size() < bytes) {
        text += unit;
        // Breaks after about three units: sizes 26 and 52 leave remainders of 26 or more, 78
        // leaves 0 and gets the newline. Each newline shifts the next remainder by one, so now and
        // then a line has only two units.
        if (!oneLine && text.size() % 78 < unit.size()) text += '\n';
    }
    return text;
}

// Builds a new view on each call, so the timing covers construction as well as painting. The clock
// and opener are declared first and so outlive the view that was given them.
void paintOnce(const QString &text) {
    ManualClock clock;
    RecordingOpener opener;
    BriefingView view(clock, opener);
    BriefingInputs in;
    in.text = text;
    in.onRefresh = [] {};
    in.onCopyPrompt = [] {};
    view.setInputs(in);
    view.resize(660, 740);
    // Takes its size from the view, so the resize has to come first.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void sampleBrief(benchmark::State &state) {
    app();
    // Converted outside the loop, so decoding is not timed.
    const QString text = QString::fromUtf8(kSample);
    for (auto _ : state) paintOnce(text);
}
BENCHMARK(sampleBrief)->Unit(benchmark::kMillisecond);

void unmatchedMarkers(benchmark::State &state) {
    app();
    const QString text = unmatched(state.range(0), state.range(1) != 0);
    for (auto _ : state) paintOnce(text);
    // The fit uses the requested size, not the slightly larger real one.
    state.SetComplexityN(state.range(0));
    state.SetLabel(state.range(1) ? "one line" : "short lines");
}
// Registered apart from the one-line runs so that each shape gets its own linear fit over the
// three sizes.
BENCHMARK(unmatchedMarkers)
    ->ArgsProduct({{256 << 10, 512 << 10, 1 << 20}, {0}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(unmatchedMarkers)
    ->ArgsProduct({{256 << 10, 512 << 10, 1 << 20}, {1}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
}  // namespace
