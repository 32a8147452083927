// The UI thread while the brief writer reads a crowded calendar, the program's
// parts as they run together: the folder store, the calendar bridge, the brief
// writer, a half-second tick that asks for the meeting under way and the next
// one, as the controller does, and the workspace window, shown, whose brief
// card lists today's events at every minute (here a minute passes every 200 ms
// of the bench: its clock runs ahead) and follows the model's changes. Cases:
//  - a first start of the day: a folder of 50,000 small files of meetings that
//    repeat on weekdays, in their zone, beside a folder with a daily stand-up;
//    the context is written at launch and again once calendar access is
//    granted, then the morning job runs;
//  - a sync tool rewrites 48,000 files of weekly events of a folder read
//    before (on another thread, as another process would), then the morning
//    job runs;
//  - the workspace's minutes and a write of the brief's context over 50,000
//    files read before: nothing but the clock moves;
//  - the resident memory once 50,000 files are read, and after three full
//    rewrites of 48,000 of them (each read and expanded whole).
// Measured from the first call to the job's judging: the longest gap between
// two turns of the event loop (a 1 ms timer marks the turns), whether the
// job's context holds the stand-up, and how long it all took. Aim: a longest
// stall under 50 ms, a resident set after the rewrites near the first one.
// The folders are made in a temporary folder, removed after. Run one case a
// process (--benchmark_filter) for the memory figures.
#include "app/day_listings.h"
#include "bench/loop_gaps.h"
#include "brief/ai_brief_writer.h"
#include "calendar/ding.h"
#include "fake_app_actions.h"
#include "fake_clipboard.h"
#include "fake_notifier.h"
#include "model/brain.h"
#include "platform/core/qt_scheduler.h"
#include "platform/memory/glibc_heap_trim.h"
#include "platform/opener/recording_opener.h"
#include "platform/stores/memory_defaults.h"
#include "platform/stores/vdir_store.h"
#include "workspace/dashboard/dashboard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable, the keeper of each run"
#endif

namespace {

QApplication &app() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

// As the program makes it first: the heap's thresholds fixed.
GlibcHeapTrim &heapTrim() {
    static GlibcHeapTrim trim;
    return trim;
}

// The system's clock, run ahead a minute at each step().
class SteppedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc().addSecs(ahead_); }
    void step() { ahead_ += 60; }

private:
    qint64 ahead_ = 0;
};

QByteArray stamp(const QDateTime &t) { return t.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1(); }

QByteArray calendarFile(const QByteArray &event) {
    QByteArray t = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//bench//bench//EN\n" + event + "END:VCALENDAR\n";
    return t.replace("\n", "\r\n");
}

// As a calendar program writes a meeting: its zone, and an event on weekdays
// in it, every week or every few, started a year or more ago.
QByteArray zoned(int i, const QByteArray &title) {
    const QDate first = QDate::currentDate().addDays(-400 - i % 700);
    return calendarFile(
        "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:DAYLIGHT\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nTZNAME:CEST\n"
        "DTSTART:19700329T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\nBEGIN:STANDARD\n"
        "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nTZNAME:CET\nDTSTART:19701025T030000\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\nEND:VTIMEZONE\n"
        "BEGIN:VEVENT\nUID:z" +
        QByteArray::number(i) + "\nSUMMARY:" + title +
        "\nDTSTART;TZID=Europe/Berlin:" + first.toString("yyyyMMdd").toLatin1() + "T" + QByteArray::number(10 + i % 8) +
        "0000\nDURATION:PT30M\nRRULE:FREQ=WEEKLY;INTERVAL=" + QByteArray::number(1 + i % 3) +
        ";BYDAY=MO,TU,WE,TH,FR\nEND:VEVENT\n");
}

// Weekly, on one of the days of the last week, at one of ten hours.
QByteArray weekly(int i, const QByteArray &title) {
    const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-7 - i % 7);
    const QDateTime start(first.date(), QTime(8 + i % 10, 0), Qt::UTC);
    return calendarFile("BEGIN:VEVENT\nUID:w" + QByteArray::number(i) + "\nSUMMARY:" + title +
                        "\nDTSTART:" + stamp(start) + "\nDURATION:PT30M\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n");
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path + ".tmp");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(bytes);
    f.close();
    ::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData());
}

using Body = QByteArray (*)(int i, const QByteArray &title);

// The calendar root: "busy" with `files` files, "work" with a daily stand-up
// at the next whole hour (or the one before, late at night).
struct Folders {
    QTemporaryDir tmp;
    QString root = tmp.path() + "/cal";
    QString busy = root + "/busy";
    Folders(int files, Body body) {
        QDir().mkpath(busy);
        QDir().mkpath(root + "/work");
        write(root + "/work/displayname", "Work");
        write(busy + "/displayname", "Busy");
        for (int i = 0; i < files; ++i)
            write(busy + QStringLiteral("/w%1.ics").arg(i, 6, 10, QChar('0')), body(i, "Busy"));
        const QDateTime now = QDateTime::currentDateTime();
        const int hour = now.time().hour() < 23 ? now.time().hour() + 1 : 22;
        const QDateTime standup(now.date().addDays(-30), QTime(hour, 0));
        write(root + "/work/standup.ics",
              calendarFile("BEGIN:VEVENT\nUID:standup\nSUMMARY:Standup\nDTSTART:" + stamp(standup) +
                           "\nDURATION:PT15M\nRRULE:FREQ=DAILY\nEND:VEVENT\n"));
    }
};

// The program's parts over the folders.
struct Program {
    explicit Program(const Folders &folders)
        : store(VdirConfig{{VdirRoot{folders.root, true}}, {}, {}, {}, [] { heapTrim().release(); }}),
          ding(store, prefs, clock, scheduler, notifier),
          brain(defaults, dir.path(), clock, ding) {
        heapTrim();
        defaults.setBool("setupDone", true);
        BriefWriterServices s{clock, scheduler, clipboard};
        s.keeper = QStringLiteral(WF_PROGRAM);
        writer = std::make_unique<AiBriefWriter>(brain, ding, std::move(s));
        writer->attach(actions);
        QFile script(dir.filePath("brief.sh"));
        script.open(QIODevice::WriteOnly);
        script.write("printf '# Today\\n## Word\\n**Hygge** by the fire, with a long enough line.\\n'\n");
        script.close();
        actions.script = dir.filePath("brief.sh");
        QObject::connect(&tick, &QTimer::timeout, [this] {
            ding.meetingNow();
            ding.nextMeeting(clock.now().addSecs(3600));
        });
        tick.start(500);
        // The workspace, shown, its card's events asked of the bridge; a
        // minute passes every 200 ms.
        actions.calendar = [this](int dayOffset, AppActions::DayListed listed) {
            days.list(dayOffset, std::move(listed));
        };
        dash = std::make_unique<Dashboard>(brain, actions, clock, &opener);
        dash->resize(Dashboard::idealSize);
        dash->show();
        // Its first painting (fonts and glyphs loaded, the dial drawn) comes
        // whatever the calendar holds: done here, with the parts' making.
        dash->grab();
        QObject::connect(&minute, &QTimer::timeout, [this] {
            clock.step();
            dash->refreshClock();
        });
        minute.start(200);
    }
    // Runs the event loop until the morning job is judged.
    void runJob() {
        writer->ensureBriefing(true);
        while (brain.briefRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    bool contextHoldsStandup() const {
        QFile f(dir.filePath("context.json"));
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QJsonArray today = QJsonDocument::fromJson(f.readAll()).object().value("eventsToday").toArray();
        for (const QJsonValue &e : today)
            if (e.toObject().value("title").toString() == "Standup") return true;
        return false;
    }

    QTemporaryDir dir;
    SteppedClock clock;
    QtScheduler scheduler;
    FakeNotifier notifier;
    FakeClipboard clipboard;
    MemoryDefaults prefs, defaults;
    VdirCalStore store;
    Ding ding;
    DayListings days{ding};
    Brain brain;
    FakeAppActions actions{&brain};
    std::unique_ptr<AiBriefWriter> writer;
    QTimer tick;
    RecordingOpener opener;
    std::unique_ptr<Dashboard> dash;
    QTimer minute;
};

// Runs the event loop until the store has read and expanded all it reads.
void settle(Program &p) {
    while (p.store.reading() || p.store.expanding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Asks for calendar access and runs the event loop until it is answered.
void grantAccess(Program &p) {
    bool answered = false;
    p.ding.requestAccess([&] { answered = true; });
    while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Runs the event loop for `ms`.
void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Rewrites every file of the busy folder on another thread, as a sync tool does,
// the event loop running meanwhile.
void rewrite(const Folders &folders, int files, const QByteArray &title) {
    std::atomic<bool> synced = false;
    std::thread sync([&] {
        for (int i = 0; i < files; ++i)
            write(folders.busy + QStringLiteral("/w%1.ics").arg(i, 6, 10, QChar('0')), weekly(i, title));
        synced = true;
    });
    while (!synced) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    sync.join();
}

double residentMiB() { return double(BenchMemory::statusKiB("VmRSS:")) / 1024.0; }

void report(benchmark::State &state, const LoopGaps &gaps, const Program &p, const QElapsedTimer &took) {
    state.counters["longest_stall_ms"] = gaps.longestMs();
    state.counters["standup_in_context"] = p.contextHoldsStandup();
    state.counters["seconds"] = took.elapsed() / 1000.0;
    state.counters["loadavg1"] = loadOneMinute();
    state.SetLabel("aim: longest stall under 50 ms");
}

void BM_FirstStartOfTheDay(benchmark::State &state) {
    app();
    const Folders folders(int(state.range(0)), zoned);
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        Program p(folders);
        // The program's parts made (the workspace window's first layout among
        // them), before the calendar is asked anything: timed on their own.
        state.counters["parts_made_ms"] = double(took.nsecsElapsed()) / 1e6;
        const LoopGaps gaps;
        // The launch: the brief files, then the access question; its answer
        // writes them again and runs the morning gate (here forced).
        p.writer->writeContext();
        p.writer->writeBriefPrompt(false);
        bool answered = false;
        p.ding.requestAccess([&] {
            p.writer->writeContext();
            p.writer->writeBriefPrompt(false);
            answered = true;
        });
        while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        p.runJob();
        report(state, gaps, p, took);
    }
}
BENCHMARK(BM_FirstStartOfTheDay)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_SyncRewriteThenABrief(benchmark::State &state) {
    app();
    const int files = int(state.range(0));
    const Folders folders(files, weekly);
    for (auto _ : state) {
        Program p(folders);
        grantAccess(p);
        settle(p);
        QElapsedTimer took;
        took.start();
        const LoopGaps gaps;
        rewrite(folders, files, "Busy (moved)");
        p.runJob();
        report(state, gaps, p, took);
    }
}
BENCHMARK(BM_SyncRewriteThenABrief)->Arg(48000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Nothing but the clock moves over a calendar read before: the workspace's
// minutes, and a write of the brief's context among them.
void BM_WorkspaceMinutesAndAContext(benchmark::State &state) {
    app();
    const Folders folders(int(state.range(0)), zoned);
    for (auto _ : state) {
        Program p(folders);
        grantAccess(p);
        settle(p);
        runFor(1000);
        QElapsedTimer took;
        took.start();
        const LoopGaps gaps;
        runFor(2000);
        p.writer->writeContext();
        runFor(2000);
        report(state, gaps, p, took);
    }
}
BENCHMARK(BM_WorkspaceMinutesAndAContext)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The resident memory once the folder is read and expanded, and after each of
// three full rewrites of 48,000 of its files, each read and expanded whole.
void BM_ResidentAfterRewrites(benchmark::State &state) {
    app();
    const int files = int(state.range(0));
    const Folders folders(files, weekly);
    for (auto _ : state) {
        Program p(folders);
        // The workspace's minutes stand still here: in the program a minute
        // is a minute, and the store's quiet spells (when it gives memory
        // back) come between them.
        p.minute.stop();
        grantAccess(p);
        settle(p);
        runFor(3000);
        state.counters["rss_first_mib"] = residentMiB();
        for (int round = 1; round <= 3; ++round) {
            rewrite(folders, 48000, "Busy " + QByteArray::number(round));
            runFor(500);
            settle(p);
            runFor(3000);
            state.counters["rss_rewrite" + std::to_string(round) + "_mib"] = residentMiB();
        }
        state.counters["loadavg1"] = loadOneMinute();
        state.SetLabel("aim: the resident set after rewrites near the first");
    }
}
BENCHMARK(BM_ResidentAfterRewrites)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
