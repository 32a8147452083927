// One agent probe over a home folder with 5,000 Claude Code transcripts (all
// but ten too old to matter) and 200 Antigravity sessions. No agent is
// working, so every probe walks the whole tree and reads the ten recent tails.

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
    Home() {
        QByteArray line = R"({"type":"assistant","message":{"content":[{"type":"text","text":"A plain reply."}]}})";
        QByteArray body;
        while (body.size() < 12000) body += line + '\n';
        const QString projects = tmp.path() + "/home/.claude/projects";
        for (int p = 0; p < 50; ++p) {
            const QString dir = projects + QStringLiteral("/-home-me-project-%1").arg(p);
            QDir().mkpath(dir);
            for (int i = 0; i < 100; ++i) {
                const bool recent = p % 5 == 0 && i == 0;  // ten recent, idle transcripts
                writeAged(dir + QStringLiteral("/session-%1.jsonl").arg(i), recent ? body : line, recent ? 50 : 86400 + i);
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

}  // namespace
