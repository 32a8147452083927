// One second of the stage card's dial in a classic work block, offscreen: the ring moved
// on by a second of a 25-minute block, and the whole dial face (ring, countdown, caption)
// shown again with the next second's countdown.
#include "kit/dial_arc.h"
#include "kit/theme.h"
#include "workspace/dashboard/dial_face.h"
#include "workspace/dashboard/stage_card.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {
QApplication &app() {
    static int argc = 1;
    static char name[] = "workspace_dial_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

constexpr double kBlock = 25 * 60;

LiveStageCard::Readout secondOf(int second) {
    StageTexts::StageFacts f;
    f.stage = Stage::working;
    f.workLen = kBlock;
    const double left = kBlock - second % int(kBlock);
    LiveStageCard::Readout r;
    r.tint = LiveStageCard::tintOf(f);
    r.progress = StageTexts::dialProgress(f, left);
    r.centre = LiveStageCard::centreOf(f, left, r.tint, 0, 5, std::nullopt);
    return r;
}

void BM_DialRingSecond(benchmark::State &state) {
    const qreal dpr = qreal(state.range(0));
    const WFDialArc::Look look{8, WFTheme::white(0.07), {{0, WFTheme::alpha(WFTheme::mint, 0.55)}, {1, WFTheme::mint}}};
    WFDialArc::Ring ring;
    int second = 0;
    ring.render(DialFace::side - 8, secondOf(second).progress, look, dpr, WFTheme::surface);
    for (auto _ : state) {
        ++second;
        ring.render(DialFace::side - 8, secondOf(second).progress, look, dpr, WFTheme::surface);
        benchmark::DoNotOptimize(ring.image().constBits());
    }
}
BENCHMARK(BM_DialRingSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DialFaceSecond(benchmark::State &state) {
    app();
    DialFace face(nullptr);
    face.show();
    int second = 0;
    face.setLook(secondOf(second).dial());
    face.repaint();
    for (auto _ : state) {
        face.setLook(secondOf(++second).dial());
        QCoreApplication::processEvents();  // the repaint the second asked for
    }
}
BENCHMARK(BM_DialFaceSecond)->Unit(benchmark::kMicrosecond);
}  // namespace
