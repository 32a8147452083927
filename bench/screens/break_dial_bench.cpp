// What a repaint of the break countdown costs, whole, at 1920×1080, for an activity
// with a short title and with a 45,000-character one (as a link may carry): the title is
// laid out once, so both cost the same. And a new check-in card's whole paint, with the
// same two names. Reports the median milliseconds of a repaint.
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"
#include "screens/break_dial.h"
#include "screens/check_in.h"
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
    static char name[] = "screens_break_dial_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

struct Day {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    ManualClock clock{QDateTime(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC)};
    FakeDingPort ding;
    Brain b{defaults, dir.path(), clock, ding, 60.0};
    FakeAppActions actions{&b};
    explicit Day(int titleLength) {
        Activity a = b.catalog().activities.first();
        a.name = QString(titleLength, QLatin1Char('x'));
        for (int i = 7; i < titleLength; i += 8) a.name[i] = QLatin1Char(' ');
        b.setAct(a);
        b.setEndAt(clock.now().addSecs(900));
        b.setDingNote(QStringLiteral("\u231a Your phone dings when it's over."));
    }
};

template <typename Screen>
void repaints(benchmark::State &state) {
    app();
    Day day(int(state.range(0)));
    day.b.setStage(std::is_same_v<Screen, BreakDial> ? Stage::onBreak : Stage::breakDone);
    std::unique_ptr<Screen> view;
    if constexpr (std::is_same_v<Screen, BreakDial>)
        view = std::make_unique<BreakDial>(day.b, day.actions, day.clock);
    else
        view = std::make_unique<CheckIn>(day.b, day.actions);
    const QSize size(1920, 1080);
    view->resize(size);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        frame.fill(Qt::black);
        view->render(&frame);
        ms.push_back(t.nsecsElapsed() / 1e6);
        benchmark::DoNotOptimize(frame.constBits());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}
}  // namespace

BENCHMARK(repaints<BreakDial>)->Arg(20)->Arg(45000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(repaints<CheckIn>)->Arg(20)->Arg(45000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
