// The settings window with 200 activities in 10 categories at 880×640, offscreen.
// Targets: first open under 300 ms, reshow under 50 ms, a name keystroke with its
// save under 16 ms. The app folder is a temporary folder (TMPDIR picks the disk).
#include "settings/window/activities_tab.h"
#include "settings/window/activity_editor.h"
#include "tests/settings_window/settings_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {
QApplication &app() {
    static int argc = 1;
    static char name[] = "settings_window_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

Catalog twoHundred() {
    Catalog c;
    for (int k = 0; k < 10; ++k) c.categories.insert(QStringLiteral("category-%1").arg(k), {1 + k % 4, 5});
    for (int i = 0; i < 200; ++i) {
        Activity a = activity(QStringLiteral("act-%1").arg(i), QStringLiteral("category-%1").arg(i % 10));
        a.name = QStringLiteral("Activity number %1 with a longer name").arg(i);
        a.how = QStringLiteral("What exactly to do, in a sentence you'd want to read mid-break.");
        c.activities << a;
    }
    return c;
}

void paint(QWidget &w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void firstOpen(benchmark::State &state) {
    app();
    SettingsFixture fx(twoHundred());
    fx.m().setSel(QStringLiteral("act-0"));
    for (auto _ : state) {
        auto view = std::make_unique<SettingsView>(fx.m(), fx.b(), *fx.app, fx.ports());
        view->resize(880, 640);
        view->show();
        QCoreApplication::sendPostedEvents();
        paint(*view);
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(firstOpen)->Unit(benchmark::kMillisecond);

void reshow(benchmark::State &state) {
    app();
    SettingsFixture fx(twoHundred());
    fx.m().setSel(QStringLiteral("act-0"));
    SettingsView view(fx.m(), fx.b(), *fx.app, fx.ports());
    view.resize(880, 640);
    view.show();
    paint(view);
    for (auto _ : state) {
        view.hide();
        view.show();
        QCoreApplication::sendPostedEvents();
        paint(view);
    }
}
BENCHMARK(reshow)->Unit(benchmark::kMillisecond);

// One character typed into the selected activity's name: the model, the file
// written whole, the list row and the editor brought up to date.
void nameKeystroke(benchmark::State &state) {
    app();
    SettingsFixture fx(twoHundred());
    fx.m().setSel(QStringLiteral("act-100"));
    SettingsView view(fx.m(), fx.b(), *fx.app, fx.ports());
    view.resize(880, 640);
    view.show();
    QApplication::setActiveWindow(&view);
    QLineEdit *name = view.findChild<ActivitiesTab *>()->editor()->nameField();
    name->setFocus();
    int n = 0;
    for (auto _ : state) {
        if (++n % 20 == 0) {
            state.PauseTiming();
            name->clear();
            state.ResumeTiming();
        }
        QTest::keyClick(name, Qt::Key_A);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["catalogBytes"] = double(fx.fileBytes().size());
}
BENCHMARK(nameKeystroke)->Unit(benchmark::kMillisecond);
}  // namespace
