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
#include "bench/screens/wheel_scene.h"

#include <QApplication>
#include <QElapsedTimer>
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
    const bool live = phase >= liveSpinning;
    const WheelScene::Phase drawn[] = {WheelScene::Phase::idle,    WheelScene::Phase::spinning,
                                       WheelScene::Phase::landing, WheelScene::Phase::spinning,
                                       WheelScene::Phase::idle,    WheelScene::Phase::landing};
    WheelScene scene(drawn[phase], live, size);
    QImage frame = scene.image();
    frame.fill(Qt::black);
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        scene.at(qint64(std::fmod(i++ / 60.0, scene.span) * 1000));
        QElapsedTimer t;
        t.start();
        if (!live) frame.fill(Qt::black);
        scene.draw(frame);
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
