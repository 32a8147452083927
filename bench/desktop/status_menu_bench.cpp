// Opening the status menu: its entries read from a day model with 45 days of
// history and a calendar bridge over 20 calendars (a few meetings each), then
// put into a QMenu. It delays the menu's opening, so it must stay under 5 ms.
// And the average cost per half-second redraw of keeping a closed menu fresh.

#include "app/desktop/status_menu.h"
#include "app/desktop/status_menu_setters.h"
#include "bench/desktop/offscreen_app.h"
#include "calendar/ding.h"
#include "model/brain.h"
#include "platform/stores/vdir_store.h"
#include "platform/stores/memory_defaults.h"
#include "tests/support/fake_app_actions.h"
#include "tests/support/fake_login_item.h"
#include "tests/support/fake_manual_clock.h"
#include "tests/support/fake_notifier.h"
#include "tests/support/fake_scheduler.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QDateTime kNow(QDate(2026, 6, 10), QTime(9, 40), Qt::UTC);

// 20 calendars under one account folder, each with three meetings today.
QString calendars(const QString &root) {
    for (int c = 0; c < 20; ++c) {
        const QString dir = root + QStringLiteral("/account/cal%1").arg(c, 2, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        QFile name(dir + "/displayname");
        name.open(QIODevice::WriteOnly);
        name.write(QStringLiteral("Calendar %1").arg(c).toUtf8());
        for (int e = 0; e < 3; ++e) {
            const QDateTime start = kNow.addSecs(3600 * (e + 1) + 60 * c);
            QFile f(dir + QStringLiteral("/e%1.ics").arg(e));
            f.open(QIODevice::WriteOnly);
            f.write(("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:c" +
                     QByteArray::number(c) + "e" + QByteArray::number(e) +
                     "\r\nSUMMARY:Meeting\r\nDTSTART:" + start.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1() +
                     "\r\nDTEND:" + start.addSecs(1800).toString("yyyyMMdd'T'HHmmss'Z'").toLatin1() +
                     "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
        }
    }
    return root + "/account";
}

// 45 days of ten breaks each, the last of them today.
QList<Done> history() {
    QList<Done> out;
    for (int day = 44; day >= 0; --day)
        for (int i = 0; i < 10; ++i)
            out << Done{QStringLiteral("walk"),
                        QStringLiteral("move"),
                        kNow.addDays(-day).addSecs(-600 * (10 - i)),
                        i % 3 != 0,
                        i % 4 == 0 ? std::optional<QString>(QStringLiteral("fine")) : std::nullopt,
                        std::nullopt,
                        10.0,
                        std::nullopt};
    return out;
}

struct Setup {
    QTemporaryDir dir;
    ManualClock clock{kNow};
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    VdirCalStore store;
    Ding ding;
    Brain brain;
    FakeAppActions actions{&brain};
    FakeLoginItem login;
    StatusMenuSetters setters;
    StatusMenu menu;
    QMenu qmenu;

    Setup()
        : store(VdirConfig{{VdirRoot{calendars(dir.path()), false}}, {}, {}}),
          ding(store, prefs, clock, scheduler, notifier),
          brain(prefs, dir.path(), clock, ding),
          setters(brain, actions, ding, login, notifier, false, {}),
          menu(StatusMenu::Parts{brain, actions, ding, login, setters, nullptr, {}}) {
        ding.requestCalendar();
        QCoreApplication::processEvents();
        brain.setHistory(history());
        brain.catalog();
        menu.fill(qmenu, menu.entries());  // the first read of every file
    }
};

void StatusMenuOpening(benchmark::State &state) {
    offscreenApp();
    Setup s;
    for (auto _ : state) {
        s.clock.advanceMs(500);
        s.menu.fill(s.qmenu, s.menu.entries());
    }
    state.counters["entries"] = double(s.qmenu.actions().size());
}
BENCHMARK(StatusMenuOpening)->Unit(benchmark::kMillisecond);

void StatusMenuEntriesOnly(benchmark::State &state) {
    offscreenApp();
    Setup s;
    for (auto _ : state) {
        s.clock.advanceMs(500);
        benchmark::DoNotOptimize(s.menu.entries());
    }
}
BENCHMARK(StatusMenuEntriesOnly)->Unit(benchmark::kMillisecond);

// What the half-second redraw pays on average for keeping a closed menu fresh.
void StatusMenuRefreshPerTick(benchmark::State &state) {
    offscreenApp();
    Setup s;
    s.menu.install(s.qmenu);
    for (auto _ : state) {
        s.clock.advanceMs(500);
        s.menu.refresh();
    }
}
BENCHMARK(StatusMenuRefreshPerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
