// One one-second refresh of the workspace at 1180×800: a classic work block, the sample
// brief, 20 to-dos and 10 categories, in a window shown on the offscreen screen, so each
// second paints into the window's backing store what a second paints on a desktop. The
// refresh must neither parse the brief again nor rebuild a to-do row; the counters report
// those and the paint events per second (at least the dial's).
#include "tests/screens/screen_fixture.h"
#include "platform/opener/recording_opener.h"
#include "brief_reader/briefing_view.h"
#include "workspace/dashboard/dashboard.h"
#include "workspace/dashboard/today_plan_column.h"
#include "workspace/dashboard/todo_card.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {
QApplication &app() {
    static int argc = 1;
    static char name[] = "workspace_dashboard_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

const char *kBrief =
    "# A clear, bright day for steady work\n\n"
    "Mild and dry with a light breeze; the best light is late morning.\n\n"
    "## Weather & Daylight\n- Sunrise at **7:12**, sunset at **16:48**\n"
    "- Around 9 degrees at midday, dry until **18:00**\n\n"
    "## Today's Rhythm\n- Deep work until **11:30**, then a walk\n- Calls bunched after **14:00**\n\n"
    "## Daily Pick\n- **Begin anywhere**\n";

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
    qint64 paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

Catalog tenCategories() {
    Catalog c;
    for (int i = 0; i < 10; ++i) {
        const QString key = QStringLiteral("category-%1").arg(i);
        c.categories.insert(key, {qint64(1 + i % 4), 5});
        c.activities << activity(QStringLiteral("act-%1").arg(i), key);
    }
    return c;
}

void BM_WorkspaceSecond(benchmark::State &state) {
    app();
    ScreenFixture fx(tenCategories());
    RecordingOpener opener;
    fx.b().setBriefing(QString::fromUtf8(kBrief));
    for (int i = 0; i < 20; ++i) fx.b().addTodo(QStringLiteral("Focus item number %1").arg(i), i == 0);
    fx.b().setWorkMode(QStringLiteral("classic"));
    fx.b().setStage(Stage::working);
    constexpr int kBlock = 25 * 60;
    fx.b().setEndAt(fx.clock.now().addSecs(kBlock));
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    dash.resize(Dashboard::idealSize);
    dash.show();
    if (!QTest::qWaitForWindowExposed(&dash)) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    QCoreApplication::processEvents();
    PaintCounter paints;
    for (QWidget *w : dash.findChildren<QWidget *>()) w->installEventFilter(&paints);
    dash.installEventFilter(&paints);
    const int parses = dash.briefCard()->parses();
    const int rebuilds = dash.planColumn()->todos()->rebuilds();
    qint64 second = 0;
    for (auto _ : state) {
        fx.clock.advance(1);
        if (++second % kBlock == 0) fx.b().setEndAt(fx.clock.now().addSecs(kBlock));  // the next block
        dash.refreshClock();
        // The repaint the refresh asked for, drawn into the backing store and flushed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
    }
    state.counters["briefParses"] = dash.briefCard()->parses() - parses;
    state.counters["rowRebuilds"] = dash.planColumn()->todos()->rebuilds() - rebuilds;
    state.counters["paintsPerSecond"] = double(paints.paints) / double(state.iterations());
}
BENCHMARK(BM_WorkspaceSecond)->Unit(benchmark::kMillisecond);
}  // namespace
