// The Schedule tab's coalesced refresh after a change of the day model,
// offscreen: while it is on screen (one refresh per burst of changes) and
// while it is hidden (none; reported as the counter "hiddenRefreshes").
#include "tests/settings/settings_rig.h"
#include "settings/window/schedule_tab.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {
QApplication &app() {
    static int argc = 1;
    static char name[] = "settings_schedule_refresh_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

struct Tab {
    SettingsRig rig;
    ScheduleTab tab{*rig.model, *rig.brain, *rig.actions,
                    ScheduleTab::Services{rig.relay, rig.login, rig.clock, rig.scheduler, false}};
};

void BM_ScheduleRefreshWhileShown(benchmark::State &state) {
    app();
    Tab t;
    t.rig.relay.creds = RelayCredentials{QUrl("https://relay.example.com"), "token-abcd", false};
    t.tab.show();
    t.rig.scheduler.runDue();
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) emit t.rig.brain->changed();  // one burst
        t.rig.scheduler.runDue();
    }
    state.counters["refreshesPerBurst"] = double(t.tab.refreshes() - 1) / double(state.iterations());
}
BENCHMARK(BM_ScheduleRefreshWhileShown)->Unit(benchmark::kMicrosecond);

void BM_ScheduleChangeWhileHidden(benchmark::State &state) {
    app();
    Tab t;
    t.tab.show();
    t.rig.scheduler.runDue();
    t.tab.hide();
    const int before = t.tab.refreshes();
    for (auto _ : state) {
        emit t.rig.brain->changed();
        t.rig.scheduler.runDue();
    }
    state.counters["hiddenRefreshes"] = double(t.tab.refreshes() - before);
}
BENCHMARK(BM_ScheduleChangeWhileHidden)->Unit(benchmark::kMicrosecond);

}  // namespace
