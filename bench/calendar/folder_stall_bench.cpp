// The main thread's longest stall while the calendar store reads a folder at
// its limits: 50,000 items and some past the limit, among them weekly, daily
// and counted series, invitations with a writer's own time zone from 1601, a
// few with a crafted zone that repeats hourly from 1601, one file at the byte
// limit, and a FIFO. The event loop ticks every millisecond and asks for the
// meeting now and lists today's events every half second; the
// longest gap between two ticks is the longest stall (and the most processor
// time the thread spent between two ticks, which the machine's load doesn't
// stretch). The same is measured while a sync tool rewrites many of the files,
// and just as many as are read in place, and while it brings that many files
// each as costly to read as one may be, and when the program's own calendar
// holds events whose rule repeats every second of every day of the year, or
// every minute (or hour) of days years apart: read at first, and then asked
// for a week that moves on at each ask, as a calendar view paged through asks,
// so that the occurrences are walked again on this thread. The machine's load
// average goes with the figures.

#include "../loop_gaps.h"
#include "bench_bridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <atomic>
#include <ctime>
#include <sys/stat.h>
#include <thread>

namespace {

// The present, as the program lives in it: what the reader expands ahead is around it.
const VdirScan::Limits kLimits;

const QByteArray kOwnZone =
    "BEGIN:VTIMEZONE\nTZID:Customized Time Zone\n"
    "BEGIN:STANDARD\nDTSTART:16010101T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\nEND:STANDARD\n"
    "BEGIN:DAYLIGHT\nDTSTART:16010101T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
const QByteArray kHostileZone =
    "BEGIN:VTIMEZONE\nTZID:Hostile\nBEGIN:STANDARD\nDTSTART:16010101T000000\nTZOFFSETFROM:+0500\n"
    "TZOFFSETTO:+0500\nRRULE:FREQ=HOURLY\nEND:STANDARD\nEND:VTIMEZONE\n";

QByteArray item(int i, int version = 0) {
    const QDateTime start = kBenchNow.addDays(i % 730 - 365).addSecs(3600 * (i % 9) - 1800);
    QByteArray body = "BEGIN:VEVENT\nUID:e" + QByteArray::number(i) + "\nSUMMARY:Meeting " + QByteArray::number(i) +
                      (version ? " v" + QByteArray::number(version) : QByteArray()) + "\n";
    if (i % 100 == 3) {
        body = kOwnZone + body + "DTSTART;TZID=Customized Time Zone:" + icsStamp(start).chopped(1) + "\n";
    } else if (i % 1000 == 7) {
        body = kHostileZone + body + "DTSTART;TZID=Hostile:" + icsStamp(start).chopped(1) + "\n";
    } else {
        body += "DTSTART:" + icsStamp(start) + "\n";
    }
    body += "DURATION:PT30M\n";
    if (i % 50 == 0) body += "RRULE:FREQ=WEEKLY\n";
    if (i % 500 == 1) body += "RRULE:FREQ=DAILY;COUNT=400\n";
    if (i % 3 == 0) body += "ORGANIZER:mailto:boss@example.org\nATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.org\n";
    return ics(body + "END:VEVENT\n");
}

QString itemName(int i) { return QStringLiteral("e%1.ics").arg(i, 6, 10, QLatin1Char('0')); }

// One file of exactly the byte limit: long notes, folded, each line below the line limit.
QByteArray atByteLimit() {
    QByteArray body = "BEGIN:VEVENT\nUID:large\nSUMMARY:Large\nDTSTART:" + icsStamp(kBenchNow) + "\nDURATION:PT1H\n";
    QByteArray text = ics(body + "END:VEVENT\n");
    QByteArray notes;
    const qsizetype room = kLimits.itemBytes - text.size();
    while (notes.size() < room) {
        QByteArray line = "X-NOTES:" + QByteArray(900 * 1024, 'n');
        for (qsizetype at = 74; at < line.size(); at += 76) line.insert(at, "\r\n ");
        notes += line + "\r\n";
    }
    notes.truncate(room - 2);
    notes.append("\r\n");
    text.insert(text.indexOf("END:VEVENT"), notes);
    return text;
}

const QString &fixtureRoot() {
    static QTemporaryDir tmp;
    static QString root;
    if (!root.isEmpty()) return root;
    root = tmp.path() + "/cal";
    const QString big = root + "/big", own = root + "/wrenfield";
    QDir().mkpath(big);
    QDir().mkpath(own);
    QDir().mkpath(root + "/inbox");
    write(own + "/displayname", "Wrenfield");
    for (int i = 0; i < 20; ++i) write(own + "/" + itemName(i), item(i));
    for (int i = 0; i < kLimits.items + 10; ++i) write(big + "/" + itemName(i), item(i));
    write(big + "/a-large.ics", atByteLimit());
    ::mkfifo(QFile::encodeName(big + "/a-fifo.ics").constData(), 0600);
    return root;
}

struct Setup : BenchBridge {
    qsizetype listed = 0;  // today's events as last listed
    explicit Setup(const QString &root = fixtureRoot()) : BenchBridge(root, false) {
        QCoreApplication::processEvents();
    }
};

struct Stalls {
    double longestMs = 0;      // the longest gap between two ticks
    double longestBusyMs = 0;  // the most processor time this thread spent between two ticks
    double slowestAskMs = 0;  // the slowest half-second ask of the store
    double readMs = 0;      // until the reader's work was taken in
};

// Ticks every millisecond (asking the store every half second, and `more` too
// when given) until `changed` holds at an ask, the store has read everything,
// and one more second has passed.
Stalls tickWhile(Setup &s, const std::function<bool()> &changed = [] { return true; },
                 const std::function<void()> &more = {}) {
    Stalls out;
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer tick;
    tick.setInterval(1);
    qint64 last = -1, lastAsk = -1, doneAt = -1;
    double lastCpu = -1;
    bool seen = false;  // an ask after the change
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        if (lastCpu >= 0) out.longestBusyMs = std::max(out.longestBusyMs, cpu - lastCpu);
        lastCpu = cpu;
        if (last >= 0) out.longestMs = std::max(out.longestMs, (now - last) / 1e6);
        if (lastAsk < 0 || now - lastAsk >= 500'000'000) {
            seen = seen || changed();
            QElapsedTimer ask;
            ask.start();
            s.clock.advanceMs(500);
            benchmark::DoNotOptimize(s.ding.meetingNow());
            s.ding.listDay(0, [&s](const DayList &l) { s.listed = l.events.size(); });
            if (more) more();
            out.slowestAskMs = std::max(out.slowestAskMs, ask.nsecsElapsed() / 1e6);
            lastAsk = clock.nsecsElapsed();
        }
        if (doneAt < 0 && seen && !s.store.reading()) {
            doneAt = clock.nsecsElapsed();
            out.readMs = doneAt / 1e6;
        }
        if (doneAt >= 0 && clock.nsecsElapsed() - doneAt > 1'000'000'000) loop.quit();
        last = now;
    });
    clock.start();
    tick.start();
    loop.exec();
    return out;
}

void report(benchmark::State &state, const Stalls &st) {
    state.counters["longestStallMs"] = st.longestMs;
    state.counters["longestBusyMs"] = st.longestBusyMs;
    state.counters["slowestAskMs"] = st.slowestAskMs;
    state.counters["readMs"] = st.readMs;
    state.counters["loadavg1"] = loadOneMinute();
}

// The first read of the folder, from the first ask on.
void BM_StallWhileReadingFolderAtLimits(benchmark::State &state) {
    benchApp();
    fixtureRoot();
    for (auto _ : state) {
        Setup s;
        const Stalls st = tickWhile(s);
        state.counters["items"] = double(s.listed);
        report(state, st);
    }
}
BENCHMARK(BM_StallWhileReadingFolderAtLimits)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A sync tool rewrites `files` items of the folder already read: more than the
// in-place limit go to the reader, up to it are read in place.
void BM_StallWhileASyncRewrites(benchmark::State &state) {
    benchApp();
    fixtureRoot();
    const int files = int(state.range(0));
    Setup s;
    tickWhile(s);
    static int version = 0;
    for (auto _ : state) {
        ++version;
        std::atomic<bool> written = false;
        std::thread syncTool([&] {
            for (int i = 0; i < files; ++i)
                write(fixtureRoot() + "/big/" + itemName(i * 23), item(i * 23, version));
            written = true;
        });
        const Stalls st = tickWhile(s, [&] { return written.load(); });
        syncTool.join();
        report(state, st);
    }
}
BENCHMARK(BM_StallWhileASyncRewrites)
    ->Arg(kLimits.inlineFiles)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A sync tool brings as many new invitations (to another calendar) as are read in place, each as
// costly to read as a file may be: two zones of their own at the onset limits
// (monthly rules from 2005) and a counted daily rule walked to its end.
QByteArray heavy(int i) {
    QByteArray zones;
    for (const char *id : {"Dense A", "Dense B"})
        zones += "BEGIN:VTIMEZONE\nTZID:" + QByteArray(id) +
                 "\nBEGIN:STANDARD\nDTSTART:20050101T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\n"
                 "RRULE:FREQ=MONTHLY;BYMONTHDAY=1\nEND:STANDARD\nEND:VTIMEZONE\n";
    return ics(zones + "BEGIN:VEVENT\nUID:heavy" + QByteArray::number(i) + "\nSUMMARY:Heavy\nDTSTART;TZID=Dense A:" +
               icsStamp(kBenchNow).chopped(1) + "\nDTEND;TZID=Dense B:" + icsStamp(kBenchNow.addSecs(1800)).chopped(1) +
               "\nRRULE:FREQ=DAILY;COUNT=1000\nEND:VEVENT\n");
}

void BM_StallWhileASyncBringsHeavyFiles(benchmark::State &state) {
    benchApp();
    fixtureRoot();
    Setup s;
    tickWhile(s);
    static int batch = 0;
    for (auto _ : state) {
        ++batch;
        std::atomic<bool> written = false;
        std::thread syncTool([&] {
            for (int i = 0; i < kLimits.inlineFiles; ++i)
                write(fixtureRoot() + QStringLiteral("/inbox/heavy-%1-%2.ics").arg(batch).arg(i), heavy(i));
            written = true;
        });
        const Stalls st = tickWhile(s, [&] { return written.load(); });
        syncTool.join();
        report(state, st);
    }
}
BENCHMARK(BM_StallWhileASyncBringsHeavyFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// An invitation whose rule repeats every second of the first 28 days of every
// month (its rule line alone is 565 bytes). Without a screen, libical spends
// seconds inside the first step of its walk, the more the later in the year.
QByteArray denseEvery(int i) {
    QByteArray lists = "BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=";
    auto upTo = [](int n) {
        QByteArray out;
        for (int v = 0; v < n; ++v) out += (v ? "," : "") + QByteArray::number(v);
        return out;
    };
    lists += upTo(29).mid(2) + ";BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60) + ";BYSECOND=" + upTo(60);
    return ics("BEGIN:VEVENT\nUID:dense" + QByteArray::number(i) + "\nSUMMARY:Dense " + QByteArray::number(i) +
               "\nDTSTART:" + icsStamp(kBenchNow.addDays(-30)) + "\nDURATION:PT1S\nRRULE:FREQ=YEARLY;" + lists +
               "\nEND:VEVENT\n");
}

// The program's own calendar holding `files` such invitations beside a few meetings.
QString denseRoot(int files) {
    static QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/dense%1").arg(files), own = root + "/wrenfield";
    if (QDir(own).exists()) return root;
    QDir().mkpath(own);
    write(own + "/displayname", "Wrenfield");
    for (int i = 0; i < 5; ++i) write(own + "/" + itemName(i), item(i * 50));
    for (int i = 0; i < files; ++i) write(own + QStringLiteral("/dense-%1.ics").arg(i), denseEvery(i));
    return root;
}

// The first read of the program's calendar holding `files` invitations with such a rule.
void BM_StallWhileReadingDenseRules(benchmark::State &state) {
    benchApp();
    const QString root = denseRoot(int(state.range(0)));
    for (auto _ : state) {
        // Asking for access lists the folders and reads the small ones: no tick
        // comes until it is done, so it counts as a stall too.
        QElapsedTimer opening;
        opening.start();
        const double cpu = threadCpuMs();
        Setup s(root);
        const double openingMs = opening.nsecsElapsed() / 1e6, openingBusyMs = threadCpuMs() - cpu;
        Stalls st = tickWhile(s);
        st.longestMs = std::max(st.longestMs, openingMs);
        st.longestBusyMs = std::max(st.longestBusyMs, openingBusyMs);
        report(state, st);
    }
}
BENCHMARK(BM_StallWhileReadingDenseRules)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Invitations whose rules repeat at most once a minute but only on days years
// apart: libical looks at every time of every day between two of their days
// inside one step of its walk (seconds for each of the first three). And one
// every minute on Mondays, whose steps look at up to a week of minutes.
QByteArray rareEvery(int i) {
    auto upTo = [](int n) {
        QByteArray out;
        for (int v = 0; v < n; ++v) out += (v ? "," : "") + QByteArray::number(v);
        return out;
    };
    const QByteArray rules[] = {
        "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29",
        "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO",
        "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=" + upTo(24) + ";BYMINUTE=" + upTo(60),
        "FREQ=HOURLY;BYDAY=MO;BYMONTH=2;BYMONTHDAY=29",
        "FREQ=MINUTELY;BYDAY=MO",
    };
    return ics("BEGIN:VEVENT\nUID:rare" + QByteArray::number(i) + "\nSUMMARY:Rare " + QByteArray::number(i) +
               "\nDTSTART:20240226T000000Z\nDURATION:PT1M\nRRULE:" + rules[i % 5] + "\nEND:VEVENT\n");
}

// The program's own calendar holding the five such invitations beside a few meetings.
QString rareRoot() {
    static QTemporaryDir tmp;
    const QString root = tmp.path() + "/rare", own = root + "/wrenfield";
    if (QDir(own).exists()) return root;
    QDir().mkpath(own);
    write(own + "/displayname", "Wrenfield");
    for (int i = 0; i < 5; ++i) write(own + "/" + itemName(i), item(i * 50));
    for (int i = 0; i < 5; ++i) write(own + QStringLiteral("/rare-%1.ics").arg(i), rareEvery(i));
    return root;
}

// The first read of the program's calendar holding them (range 0), then (range 1)
// a week asked for at each ask, a week later each time: each ask outside the
// weeks expanded walks the repeating events again, on this thread.
void BM_StallWithRareRules(benchmark::State &state) {
    benchApp();
    const QString root = rareRoot();
    const bool paging = state.range(0);
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        const double cpu = threadCpuMs();
        Setup s(root);
        const double openingMs = opening.nsecsElapsed() / 1e6, openingBusyMs = threadCpuMs() - cpu;
        Stalls st;
        if (paging) {
            tickWhile(s);
            QStringList ids;
            for (const CalCollection &c : s.store.calendars(CalEntity::Events)) ids << c.id;
            int week = 0;
            const auto nextWeek = [&] {
                ++week;
                const QDateTime from = kBenchNow.addDays(7 * week);
                benchmark::DoNotOptimize(s.store.events(from, from.addDays(7), ids));
            };
            st = tickWhile(s, [&] { return week >= 4; }, nextWeek);
        } else {
            st = tickWhile(s);
            st.longestMs = std::max(st.longestMs, openingMs);
            st.longestBusyMs = std::max(st.longestBusyMs, openingBusyMs);
        }
        report(state, st);
    }
}
BENCHMARK(BM_StallWithRareRules)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
