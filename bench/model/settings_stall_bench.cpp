// The main thread at a break's start and at its end, over the settings file as
// the program keeps it: the day model's changes of that moment (the break's
// start mark, the calendar event's key, and Brain::persist's keys) made in one
// turn of the event loop, then the loop until the file was replaced and a
// little after. Cases: a set-up user's few settings (strings:0), and the same
// beside one list of 600,000 short strings (strings:600000, a 7 MB file); at
// the break's start (end:0) and at its end (end:1).
// Measured, over the iterations: the longest gap between two turns of the
// event loop (a 1 ms timer marks the turns) from the turn of the changes until
// the file was replaced (as inotify tells) and 100 ms after (longest_stall_ms; mean_stall_ms the
// mean of each iteration's longest), the mean time of the turn of the changes
// alone (changes_ms), and the 1-minute load it ran under.
// Aim: the same stall with either file, a few milliseconds.
// Run the large file's cases:  settings_stall_bench --benchmark_filter=strings:600000
#include "bench/loop_gaps.h"
#include "model/brain.h"
#include "platform/stores/json_file_defaults.h"
#include "tests/support/fake_ding_port.h"
#include "tests/support/fake_manual_clock.h"
#include "tests/support/file_replacements.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *a = new QCoreApplication(argc, argv);
    return *a;
}

void runLoopFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// Runs the event loop until the file was replaced once more than `before`
// (the changes' save), then a little more.
void runUntilReplaced(FileReplacements &replaced, int before) {
    QElapsedTimer t;
    t.start();
    while (replaced.count() == before && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    runLoopFor(100);
}

// A set-up user's settings, with `listSize` short strings in one list beside them.
void writeSettings(const QString &path, int listSize) {
    QJsonObject values{
        {"setupDone", QJsonObject{{"bool", true}}},
        {"workMode", QJsonObject{{"string", "classic"}}},
        {"work", QJsonObject{{"int", 25}}},
        {"break", QJsonObject{{"int", 5}}},
        {"cap", QJsonObject{{"int", 12}}},
        {"workEnd", QJsonObject{{"int", 18}}},
        {"weekendsOff", QJsonObject{{"bool", true}}},
        {"eveningLock", QJsonObject{{"bool", true}}},
        {"focusGuard", QJsonObject{{"bool", false}}},
        {"placeName", QJsonObject{{"string", "Leipzig"}}},
        {"tonightIDs", QJsonObject{{"strings", QJsonArray{"a1", "b2", "c3"}}}},
    };
    if (listSize > 0) {
        QJsonArray list;
        for (int i = 0; i < listSize; ++i) list.append(QStringLiteral("item-%1").arg(i));
        values.insert("seenIDs", QJsonObject{{"strings", list}});
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QJsonDocument(QJsonObject{{"values", values}, {"wrenfieldDefaults", 1}}).toJson(QJsonDocument::Compact));
}

Activity walk() {
    Activity a;
    a.id = QStringLiteral("walk");
    a.emoji = QStringLiteral("🚶");
    a.name = QStringLiteral("Walk");
    a.category = QStringLiteral("move");
    a.how = QStringLiteral("Around the block.");
    return a;
}

// The day model's settings changes at a break's start, as the controller makes them.
void startBreak(Brain &b, const ManualClock &clock, int n) {
    b.markBreakStarting(clock.now());
    b.setStage(Stage::onBreak);
    b.setEndAt(clock.now().addSecs(25 * 60 + n));
    b.setAct(walk());
    b.setActiveBreakMin(25);
    b.setReminderID(QStringLiteral("reminder-%1").arg(n));
    b.setEventID(QStringLiteral("event-%1").arg(n));
    b.persist();
}

// And at its end: the check-in finished, the next block started.
void endBreak(Brain &b, const ManualClock &clock, int n) {
    b.setEventID(std::nullopt);
    b.setStage(Stage::working);
    b.setEndAt(clock.now().addSecs(25 * 60 + n));
    b.setAct(std::nullopt);
    b.setActiveBreakMin(std::nullopt);
    b.setReminderID(std::nullopt);
    b.persist();
}

// state.range(0): the list's size; state.range(1): 0 the break's start, 1 its end.
void BM_BreakSettingsStall(benchmark::State &state) {
    app();
    const int listSize = int(state.range(0));
    const bool atEnd = state.range(1) == 1;
    QTemporaryDir tmp;
    const QString path = tmp.filePath("config/settings.json");
    QDir().mkpath(tmp.filePath("config"));
    writeSettings(path, listSize);
    ManualClock clock(QDateTime::currentDateTimeUtc());
    FakeDingPort ding;
    auto store = JsonFileDefaults::open(path, clock.now());
    if (!store) {
        state.SkipWithError("the settings file did not open");
        return;
    }
    Brain brain(*store, tmp.filePath("app"), clock, ding);
    FileReplacements replaced(path);
    runLoopFor(200);

    double longest = 0, sum = 0, changes = 0;
    int n = 0;
    for (auto _ : state) {
        ++n;
        // Where the measured moment starts from, saved (during the call, or
        // after it).
        const int saved = replaced.count();
        atEnd ? startBreak(brain, clock, n) : endBreak(brain, clock, n);
        runUntilReplaced(replaced, saved);

        const int before = replaced.count();
        LoopGaps gaps;
        QTimer::singleShot(0, &app(), [&] {
            QElapsedTimer turn;
            turn.start();
            atEnd ? endBreak(brain, clock, n) : startBreak(brain, clock, n);
            changes += double(turn.nsecsElapsed()) / 1e6;
        });
        runUntilReplaced(replaced, before);
        const double ms = gaps.longestMs();
        longest = std::max(longest, ms);
        sum += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["mean_stall_ms"] = n ? sum / n : 0;
    state.counters["changes_ms"] = n ? changes / n : 0;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["loadavg1"] = loadOneMinute();
}
BENCHMARK(BM_BreakSettingsStall)
    ->ArgNames({"strings", "end"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({600000, 0})
    ->Args({600000, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
