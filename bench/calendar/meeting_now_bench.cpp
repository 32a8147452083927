// meetingNow() and today's list against a vdir of 5,000 events: a year of a busy
// calendar with some repeating series. The first call starts the store's reader
// thread on the folder (measured until what it read is taken in); a steady-state
// call (nothing changed on disk) must read no file.

#include "bench_bridge.h"
#include "bench_reads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// 4,900 single meetings over 2026 (working hours, some with attendees) and 100
// weekly or daily series, split over a work and a personal calendar.
const QString &fixtureRoot() {
    static QTemporaryDir tmp;
    static QString root;
    if (!root.isEmpty()) return root;
    root = tmp.path() + "/cal";
    const QString dirs[] = {root + "/work", root + "/personal"};
    for (const QString &d : dirs) QDir().mkpath(d);
    QFile(dirs[0] + "/displayname").open(QIODevice::WriteOnly);
    QRandomGenerator rng(42);
    const QDateTime yearStart(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 5000; ++i) {
        QByteArray body =
            "BEGIN:VEVENT\nUID:e" + QByteArray::number(i) + "\nSUMMARY:Meeting " + QByteArray::number(i) + "\n";
        const QDateTime start =
            yearStart.addDays(rng.bounded(365)).addSecs(3600 * (7 + rng.bounded(10)) + 900 * rng.bounded(4));
        body += "DTSTART:" + icsStamp(start) + "\nDTEND:" + icsStamp(start.addSecs(1800 + 1800 * rng.bounded(3))) + "\n";
        if (i % 50 == 0) body += i % 100 == 0 ? "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\n" : "RRULE:FREQ=WEEKLY\n";
        if (i % 3 == 0) body += "ORGANIZER:mailto:boss@example.org\nATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\n";
        body += "END:VEVENT\n";
        QFile f(dirs[i % 2] + QString("/e%1.ics").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(ics(body));
    }
    return root;
}

struct Setup : BenchBridge {
    Setup() : BenchBridge(fixtureRoot(), false, QDateTime(QDate(2026, 6, 10), QTime(9, 40), Qt::UTC)) {
        QCoreApplication::processEvents();
    }
};

void BM_MeetingNowFirstCall(benchmark::State &state) {
    benchApp();
    fixtureRoot();
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>();
        state.ResumeTiming();
        s->ding.meetingNow();
        waitForReads(s->store);
        benchmark::DoNotOptimize(s->ding.meetingNow());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MeetingNowFirstCall)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MeetingNowSteadyState(benchmark::State &state) {
    benchApp();
    Setup s;
    s.ding.meetingNow();
    waitForReads(s.store);
    const quint64 reads = s.store.filesRead();
    for (auto _ : state) {
        s.clock.advanceMs(500);  // the tick moves on; nothing changes on disk
        benchmark::DoNotOptimize(s.ding.meetingNow());
    }
    state.counters["filesRead"] = double(s.store.filesRead() - reads);
}
BENCHMARK(BM_MeetingNowSteadyState)->Unit(benchmark::kMicrosecond);

// Today's events as the morning screen asks for them when it shows (goal: under 1 ms),
// the folder already read: from the ask until the list is handed over.
void BM_TodayListedSteadyState(benchmark::State &state) {
    benchApp();
    Setup s;
    auto list = [&] {
        std::optional<qsizetype> found;
        s.ding.listDay(0, [&](const DayList &l) { found = l.events.size(); });
        while (!found) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *found;
    };
    list();
    waitForReads(s.store);
    qsizetype found = 0;
    for (auto _ : state) found = list();
    state.counters["events"] = double(found);
}
BENCHMARK(BM_TodayListedSteadyState)->Unit(benchmark::kMicrosecond);

// The first read of a collection holding items with long lines: one just below
// the limit on a content line, written unfolded, and one far past it (left
// unread). The cost grows with the bytes, not with the square of a line.
const QString &longLinesRoot() {
    static QTemporaryDir tmp;
    static QString root;
    if (!root.isEmpty()) return root;
    root = tmp.path() + "/cal";
    const QString dir = root + "/inbox";
    QDir().mkpath(dir);
    const QByteArray start = "DTSTART:20260610T090000Z\nDURATION:PT1H\n";
    const std::pair<const char *, qsizetype> items[] = {{"near-limit", 1000 * 1000}, {"hostile", 8 * 1024 * 1024}};
    for (const auto &[name, bytes] : items) {
        QFile f(dir + "/" + name + ".ics");
        f.open(QIODevice::WriteOnly);
        f.write(ics("BEGIN:VEVENT\nUID:" + QByteArray(name) + "\nSUMMARY:Invitation\n" + start +
                    "DESCRIPTION:" + QByteArray(bytes, 'x') + "\nEND:VEVENT\n"));
    }
    return root;
}

void BM_FirstReadWithLongLines(benchmark::State &state) {
    benchApp();
    const QString root = longLinesRoot();
    const QDateTime from(QDate(2026, 6, 10), QTime(0, 0), Qt::UTC);
    for (auto _ : state) {
        VdirCalStore store(VdirConfig{{VdirRoot{root, false}}, {}, {}, [from] { return from; }});
        store.events(from, from.addDays(1), {root + "/inbox"});
        waitForReads(store);
        benchmark::DoNotOptimize(store.events(from, from.addDays(1), {root + "/inbox"}));
    }
}
BENCHMARK(BM_FirstReadWithLongLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
