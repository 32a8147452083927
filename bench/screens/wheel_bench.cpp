// Frame cost of the break wheel at three display sizes through its moving phases: the idle
// emblem, a whole spin (fast to slow) and the landing celebration. Each iteration draws one
// frame 1/60 s after the last, cycling through the phase. Reports the median and the worst
// frame in milliseconds. The "live" phases are the frames as the overlay draws them: over
// the break screens' backdrop, making at most a few tile images a frame; the others are
// drawn whole over transparent, as snapshots are. A live frame covers the whole area with
// opaque pixels and on screen nothing clears the window before it (the overlay's views
// paint opaque): its image is cleared once, not before every frame, while the others are
// cleared to black before each. On a real display the frame costs more (the flush to the
// X server): bench/screens/spin_vs_plain.sh measures that.
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"
#include "kit/theme.h"
#include "screens/spin_view.h"
#include "tests/support/fake_app_actions.h"
#include "tests/support/fake_ding_port.h"
#include "tests/support/fake_manual_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {
QApplication &app() {
    static int argc = 1;
    static char name[] = "screens_wheel_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

enum Phase { idle, spinning, landing, liveSpinning, liveIdle, liveLanding };

void wheelFrames(benchmark::State &state) {
    app();
    const QSize size(int(state.range(0)), int(state.range(1)));
    const Phase phase = Phase(state.range(2));
    QTemporaryDir dir;
    MemoryDefaults defaults;
    ManualClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC));
    FakeDingPort ding;
    Brain b(defaults, dir.path(), clock, ding, 60.0);
    FakeAppActions actions(&b);
    SpinView view(b, actions, clock, {});
    const bool live = phase >= liveSpinning;
    if (live) view.setBackdrop(WFBackdrop(WFTheme::canvas, WFTheme::mint));
    view.resize(size);
    const QList<Activity> reel = b.catalog().activities.mid(0, 14);
    const QDateTime start = clock.now();
    b.setStage(Stage::choosing);
    b.setReel(reel);
    double span = 1;
    if (phase == spinning || phase == liveSpinning) {
        b.setReelAnim(Brain::ReelAnim{0, 3.0 * reel.size() + 4, start, 4.0});
        b.setSpinning(true);
        span = 4.0;
    } else if (phase == landing || phase == liveLanding) {
        b.setReelPos(3.0 * reel.size() + 4);
        b.setAct(reel[4]);
        b.setLandedAt(start);
        b.setCelebrating(true);
        span = 2.8;
    }
    QImage frame(size, live ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        clock.set(start.addMSecs(qint64(std::fmod(i++ / 60.0, span) * 1000)));
        QElapsedTimer t;
        t.start();
        if (!live) frame.fill(Qt::black);
        QPainter p(&frame);
        view.render(p, size, clock.now(), live ? std::optional<int>(SpinView::kTilesMadePerFrame) : std::nullopt);
        p.end();
        ms.push_back(t.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(frame.constBits());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}
}  // namespace

BENCHMARK(wheelFrames)
    ->ArgNames({"w", "h", "phase"})
    ->ArgsProduct({{1728}, {1117}, {idle, spinning, landing, liveSpinning, liveIdle, liveLanding}})
    ->ArgsProduct({{2560}, {1440}, {idle, spinning, landing, liveSpinning, liveIdle, liveLanding}})
    ->ArgsProduct({{3840}, {2160}, {idle, spinning, landing, liveSpinning, liveIdle, liveLanding}})
    ->Iterations(360)
    ->Unit(benchmark::kMillisecond);
