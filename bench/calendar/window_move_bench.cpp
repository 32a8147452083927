// The main thread's longest stall when the calendar is asked for weeks outside
// the ones its reader expanded at the first read: a calendar view paged week by
// week, and a day that has moved on. Two folders: 60 invitations that pass the
// rule screen but cost the most a walk may cost (ten rules every minute of
// Monday's first hour, each step looking at a week of minutes), and an
// ordinary calendar of 1,000 everyday meetings. The event loop's longest gap
// (bench/loop_gaps.h) is taken from the first paged ask until the store has
// taken in what its reader made of every ask, and the occurrences found for
// the last week asked, once answered, go with it.

#include "../loop_gaps.h"
#include "bench_fixture.h"
#include "bench_reads.h"
#include "platform/stores/vdir_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// Ten rules, each every minute of Monday's first hour at one minute of it.
QByteArray costly(int i) {
    QByteArray rules;
    for (int r = 0; r < 10; ++r) rules += "RRULE:FREQ=MINUTELY;BYDAY=MO;BYHOUR=0;BYMINUTE=" + QByteArray::number(r) + "\n";
    return ics("BEGIN:VEVENT\nUID:costly" + QByteArray::number(i) + "\nSUMMARY:Costly " + QByteArray::number(i) +
               "\nDTSTART:" + icsStamp(kBenchNow.addDays(-60).date().startOfDay(Qt::UTC)) + "\nDURATION:PT1M\n" + rules +
               "END:VEVENT\n");
}

// A meeting every weekday at its own time, begun months ago.
QByteArray everyday(int i) {
    const QDateTime start = kBenchNow.addDays(-90).date().startOfDay(Qt::UTC).addSecs(7 * 3600 + (i % 40) * 900);
    return ics("BEGIN:VEVENT\nUID:day" + QByteArray::number(i) + "\nSUMMARY:Meeting " + QByteArray::number(i) +
               "\nDTSTART:" + icsStamp(start) + "\nDURATION:PT30M\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\n" +
               "ORGANIZER:mailto:boss@example.org\nATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\nEND:VEVENT\n");
}

QString folder(QTemporaryDir &tmp, const char *name, int files, QByteArray (*make)(int)) {
    const QString root = tmp.path() + u'/' + QLatin1String(name), dir = root + "/cal";
    if (QDir(dir).exists()) return root;
    QDir().mkpath(dir);
    write(dir + "/displayname", name);
    for (int i = 0; i < files; ++i) write(dir + QStringLiteral("/e%1.ics").arg(i, 5, 10, QLatin1Char('0')), make(i));
    return root;
}

void pageWeeks(benchmark::State &state, QByteArray (*make)(int), const char *name) {
    benchApp();
    static QTemporaryDir tmp;
    const int files = int(state.range(0));
    const QString root = folder(tmp, name, files, make);
    for (auto _ : state) {
        VdirCalStore store(VdirConfig{{VdirRoot{root, false}}, {"me@example.org"}, {}});
        QStringList ids;
        for (const CalCollection &c : store.calendars(CalEntity::Events)) ids << c.id;
        waitForReads(store);
        const qint64 startKiB = BenchMemory::startPeak();
        LoopGaps gaps;
        // Eight weeks ahead, one a turn, as a view paged through asks them;
        // then the same week again until its answer is in.
        int week = 0;
        qsizetype found = 0;
        QEventLoop loop;
        QTimer pager;
        pager.setInterval(5);
        QObject::connect(&pager, &QTimer::timeout, [&] {
            const QDateTime from = kBenchNow.addDays(7 * std::min(week + 1, 8));
            found = store.events(from, from.addDays(7), ids).size();
            if (++week > 8 && !store.reading() && !store.expanding()) loop.quit();
        });
        pager.start();
        loop.exec();
        state.counters["longestStallMs"] = gaps.longestMs();
        state.counters["peakGrowthMiB"] = BenchMemory::peakGrowthMiB(startKiB);
        state.counters["lastWeekFound"] = double(found);
        state.counters["loadavg1"] = loadOneMinute();
    }
}

void BM_StallPagingCostlyFiles(benchmark::State &state) { pageWeeks(state, costly, "costly"); }
BENCHMARK(BM_StallPagingCostlyFiles)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_StallPagingEverydayMeetings(benchmark::State &state) { pageWeeks(state, everyday, "everyday"); }
BENCHMARK(BM_StallPagingEverydayMeetings)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
