// One agent probe over a home folder with 5,000 Claude Code transcripts (all
// but ten too old to matter) and 200 Antigravity sessions. No agent is
// working, so every probe walks the whole tree and reads the ten recent tails.
// Then the same folders just after a copy: all 5,000 transcripts touched in
// the last 75 seconds.

#include "agents/watcher/microwave_watcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

void writeAged(const QString &path, const QByteArray &content, qint64 ageSeconds) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) abort();
    f.write(content);
    f.close();
    timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = kNow.toSecsSinceEpoch() - ageSeconds;
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), ts, 0);
}

struct Home {
    QTemporaryDir tmp;
    // `allRecent`: every transcript touched 40 to 70 seconds ago, as after a copy.
    explicit Home(bool allRecent = false) {
        QByteArray line = R"({"type":"assistant","message":{"content":[{"type":"text","text":"A plain reply."}]}})";
        QByteArray body;
        while (body.size() < 12000) body += line + '\n';
        const QString projects = tmp.path() + "/home/.claude/projects";
        for (int p = 0; p < 50; ++p) {
            const QString dir = projects + QStringLiteral("/-home-me-project-%1").arg(p);
            QDir().mkpath(dir);
            for (int i = 0; i < 100; ++i) {
                const bool recent = p % 5 == 0 && i == 0;  // ten recent, idle transcripts
                if (allRecent)
                    writeAged(dir + QStringLiteral("/session-%1.jsonl").arg(i), body, 40 + (p * 100 + i) % 30);
                else
                    writeAged(dir + QStringLiteral("/session-%1.jsonl").arg(i), recent ? body : line,
                              recent ? 50 : 86400 + i);
            }
            writeAged(dir + "/settings.json", "{}", 10);
        }
        const QString agy = tmp.path() + "/home/.gemini/antigravity-cli/brain";
        for (int s = 0; s < 200; ++s) {
            const QString logs = agy + QStringLiteral("/session-%1/.system_generated/logs").arg(s);
            QDir().mkpath(logs);
            writeAged(logs + "/transcript.jsonl", line, 86400);
        }
        QDir().mkpath(tmp.path() + "/app");
    }
};

void BM_pollAgentState(benchmark::State &state) {
    static Home home;
    MicrowaveWatcher w(home.tmp.path() + "/app", home.tmp.path() + "/home", false,
                       unavailableInputSources("benchmark"));
    for (auto _ : state) {
        AgentRunwayState s = w.pollAgentState(kNow, true);
        benchmark::DoNotOptimize(s);
        if (s.status != AgentStatus::idle) state.SkipWithError("the fixture should read as idle");
    }
    state.counters["fullWalks"] = w.claudeIndex()->fullWalks();
}
BENCHMARK(BM_pollAgentState)->Unit(benchmark::kMillisecond);

// The tick's usual call: the cached state between probes.
void BM_pollAgentStateCached(benchmark::State &state) {
    static Home home;
    MicrowaveWatcher w(home.tmp.path() + "/app", home.tmp.path() + "/home", false,
                       unavailableInputSources("benchmark"));
    w.pollAgentState(kNow, true);
    for (auto _ : state) benchmark::DoNotOptimize(w.pollAgentState(kNow.addMSecs(500), false));
}
BENCHMARK(BM_pollAgentStateCached);

// 5,000 recent transcripts, a fresh watcher each time: the first probe reads
// no more than its budget of tails.
void BM_firstProbeAfterACopy(benchmark::State &state) {
    static Home home(true);
    for (auto _ : state) {
        state.PauseTiming();
        MicrowaveWatcher w(home.tmp.path() + "/app", home.tmp.path() + "/home", false,
                           unavailableInputSources("benchmark"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.pollAgentState(kNow, true));
        state.counters["tailsRead"] = w.tails().readsThisProbe();
        state.counters["tailsLeft"] = w.tails().deferredThisProbe();
    }
}
BENCHMARK(BM_firstProbeAfterACopy)->Unit(benchmark::kMillisecond);

// The probes after that, once every unchanged tail has been read.
void BM_laterProbesAfterACopy(benchmark::State &state) {
    static Home home(true);
    MicrowaveWatcher w(home.tmp.path() + "/app", home.tmp.path() + "/home", false,
                       unavailableInputSources("benchmark"));
    for (int i = 0; i < 60; ++i) w.pollAgentState(kNow, true);
    for (auto _ : state) benchmark::DoNotOptimize(w.pollAgentState(kNow, true));
    state.counters["tailsRead"] = w.tails().readsThisProbe();
}
BENCHMARK(BM_laterProbesAfterACopy)->Unit(benchmark::kMillisecond);

// What a probe costs that reads every recent tail (the static form, with no
// budget): the cost one probe of the watcher is spared.
void BM_unboundedProbeAfterACopy(benchmark::State &state) {
    static Home home(true);
    const QString h = home.tmp.path() + "/home";
    for (auto _ : state)
        benchmark::DoNotOptimize(MicrowaveWatcher::probeAgents(home.tmp.path() + "/app",
                                                               h + "/.gemini/antigravity-cli/brain",
                                                               h + "/.claude/projects", std::nullopt, kNow));
}
BENCHMARK(BM_unboundedProbeAfterACopy)->Unit(benchmark::kMillisecond);

}  // namespace
