// What a large folder at a brief run's own path (WRENFIELD_OUT) holds up,
// with the folder's count of small files as the argument:
//  - quit: a run's script made the folder and still runs; the program quits
//    (the runner goes, then every thread the program started is waited for,
//    as main does). Measured: how long the quit took.
//  - record: the folder is at the path as a run starts (it is cleared before
//    the script runs). Measured: from the start of the run until its record
//    of processes exists, and until it lists the child the script set loose.
//  - first_run: a quit left the folder aside; the program starts and runs
//    the brief script at once. Measured: from the making of the runner until
//    the run was judged.
// Aim: each as without a folder (a count of 0), whatever the count: the quit
// and the record well under 100 ms, the child listed about a second after
// the record's first write (it is written at most about once a second).
// The folders are made in a temporary folder, removed after.
#include "../../tests/brief/run_day.h"
#include "brief/background_writes.h"
#include "brief/unfinished_brief.h"
#include "platform/core/off_thread.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder at `path` with `count` empty files.
void makeFolder(const QString &path, int64_t count) {
    const QByteArray name = QFile::encodeName(path);
    ::mkdir(name.constData(), 0700);
    const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int64_t i = 0; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "f%lld", static_cast<long long>(i));
        const int fd = ::openat(dir, file, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    ::close(dir);
    // On the disk before the measure: the flushes of the program's own writes
    // (the status, the record) do not carry the new folder's.
    ::sync();
}

QString runFileOf(const RunDay &day) { return UnfinishedBrief::pathFor(day.brain->briefingURL()); }

void makeRunner(RunDay &day) {
    day.runner = std::make_unique<ShellScriptRunner>(*day.brain, day.realClock, day.scheduler, kKeeper,
                                                     ShellScriptRunner::Hooks{}, day.times, day.env, "/home/sam");
}

void startRun(RunDay &day, const QByteArray &script) {
    day.put("brief.sh", script);
    day.runner->run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
}

void quit(benchmark::State &state) {
    for (auto _ : state) {
        RunDay day;
        makeRunner(day);
        startRun(day, "echo > ready\nexec sleep 300\n");
        runUntil([&] { return day.has("ready"); });
        makeFolder(runFileOf(day), state.range(0));
        QElapsedTimer took;
        took.start();
        day.runner.reset();
        OffThreads::running().waitAll();
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9);
        BackgroundWrites::waitAll(600000);
    }
    state.SetLabel("aim: as with 0 files");
}

void record(benchmark::State &state) {
    double listed = 0;
    for (auto _ : state) {
        RunDay day;
        makeRunner(day);
        makeFolder(runFileOf(day), state.range(0));
        QElapsedTimer took;
        took.start();
        startRun(day, "sleep 300 & echo $! > kid.tmp; mv kid.tmp kid.pid\nwait\n");
        const QString record = ShellScriptRunner::recordName();
        runUntil([&] { return day.has(record); }, 600000);
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9);
        runUntil([&] { return day.has("kid.pid"); }, 600000);
        const QByteArray kid = day.read("kid.pid").trimmed();
        runUntil([&] { return day.read(record).contains("\n" + kid + ' '); }, 600000);
        listed = std::max(listed, double(took.elapsed()));
        day.runner.reset();
        BackgroundWrites::waitAll(600000);
    }
    state.counters["child_listed_ms"] = listed;
    state.SetLabel("aim: as with 0 files");
}

void firstRun(benchmark::State &state) {
    for (auto _ : state) {
        RunDay day;
        makeFolder(runFileOf(day) + ".gone-1f2e3d", state.range(0));
        day.put("brief.sh", printing(kBrief));
        QElapsedTimer took;
        took.start();
        ShellScriptRunner runner(*day.brain, day.realClock, day.scheduler, kKeeper, {}, day.times, day.env,
                                 "/home/sam");
        runner.run(day.path("brief.sh"), false, [&day](bool r) { day.ok = r; });
        runUntil([&] { return day.ok.has_value(); }, 600000);
        state.SetIterationTime(double(took.nsecsElapsed()) / 1e9);
        BackgroundWrites::waitAll(600000);
    }
    state.SetLabel("aim: as with 0 files");
}

}  // namespace

BENCHMARK(quit)->Arg(0)->Arg(300000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(record)->Arg(0)->Arg(300000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(firstRun)->Arg(0)->Arg(300000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
