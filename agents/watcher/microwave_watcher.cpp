/*
 * Collects what the stare decision needs from outside: key presses, the front application and the
 * state of the coding agents. Key presses go straight into `stateMachine`, while the agents' state
 * is returned to the caller and cached between probes. A probe goes through `combine`, which looks
 * for a valid override file first and runs the two tool probes if there is none. The index and the
 * tails live on from one probe to the next.
 */
#include "agents/watcher/microwave_watcher.h"

#include "records/dunlo_folder.h"
#include "platform/defaults/bounded_read.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cmath>

// The parameters share the members' names and are moved from, so the later initialisers read
// `this->homeDir`. That relies on `homeDir` being declared before the members built from it.
MicrowaveWatcher::MicrowaveWatcher(QString brainDir, QString homeDir, bool allowDunloFallback, InputSources sources,
                                   std::optional<QString> dunloDir)
    : brainDir(std::move(brainDir)),
      homeDir(std::move(homeDir)),
      allowDunloFallback(allowDunloFallback),
      sources_(std::move(sources)),
      antigravityDir_(this->homeDir + QStringLiteral("/.gemini/antigravity-cli/brain")),
      dunloFallbackDir_(resolveDunloDir(allowDunloFallback, std::move(dunloDir), this->homeDir)) {
    // Takes the current count as the starting point, so presses made before the watcher existed
    // aren't recorded by the first poll.
    lastKeyDownCounter = sources_.keys ? sources_.keys->keyDownCount() : 0;
}

qint64 MicrowaveWatcher::pollHardwareKeyDown(const QDateTime &at) {
    const quint32 c = sources_.keys ? sources_.keys->keyDownCount() : lastKeyDownCounter;
    // Unsigned subtraction survives the counter wrapping: from 4294967290 to 4 gives 10.
    const quint32 d = c - lastKeyDownCounter;  // modulo 2^32
    lastKeyDownCounter = c;
    // A counter that goes back, say from 100 to 50, gives a huge difference and is refused by the
    // upper limit. The starting point has already moved, so such a jump is dropped and not carried
    // into the next poll.
    if (d >= 1 && d <= 500) {
        stateMachine.recordKeyDown(d, at);
        return d;
    }
    stateMachine.prune(at);
    return 0;
}

std::optional<QString> MicrowaveWatcher::frontmostBundleID() {
    if (!sources_.front) return std::nullopt;
    std::optional<QString> id = sources_.front->frontmostAppId();
    // An empty identifier is turned into none, so callers have one case for an unknown
    // application.
    if (id && id->isEmpty()) return std::nullopt;
    return id;
}

QString MicrowaveWatcher::claudeProjectsDir() const { return homeDir + QStringLiteral("/.claude/projects"); }

AgentRunwayState MicrowaveWatcher::pollAgentState(const QDateTime &now, bool force) {
    if (!force && lastProbeAt.isValid()) {
        const qint64 since = lastProbeAt.msecsTo(now);
        // A clock that went back probes again rather than serving a stale state.
        if (since >= 0 && since < probeIntervalMs) return cachedAgentState;
    }
    lastProbeAt = now;
    if (!claudeIndex_) claudeIndex_ = std::make_unique<TranscriptIndex>(QFile::encodeName(claudeProjectsDir()));
    // Start of the recent window in nanoseconds since the epoch: the current milliseconds times
    // 1,000,000, less 75 seconds. Both probes below share these tails.
    tails_.beginProbe(now.toMSecsSinceEpoch() * 1000000LL - qint64(recentSeconds) * 1000000000LL);
    // The probes are passed as functions so that they don't run at all when an override decides
    // the answer.
    cachedAgentState = combine(
        brainDir, dunloFallbackDir_, now, [&] { return probeAntigravity(antigravityDir_, tails_, now); },
        [&] { return probeClaude(*claudeIndex_, tails_, now); });
    return cachedAgentState;
}

std::optional<RunwayOverride> MicrowaveWatcher::readOverride(const QString &dir) {
    const BoundedRead::Result r = BoundedRead::whole(dir + QStringLiteral("/runway-override.json"), overrideMaxBytes);
    if (!r.ok()) return std::nullopt;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.bytes, &err);
    if (err.error != QJsonParseError::NoError) return std::nullopt;
    // An array parses without error too; it is passed on as JSON null, leaving the decoder to
    // judge it.
    return RunwayOverride::fromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue());
}

// Works without the cache, the kept index or the tails, so each call does the whole probe again.
AgentRunwayState MicrowaveWatcher::probeAgents(const QString &brainDir, const QString &agyBrainDir,
                                               const QString &claudeProjectsDir,
                                               const std::optional<QString> &dunloFallbackDir, const QDateTime &now) {
    return combine(
        brainDir, dunloFallbackDir, now, [&] { return probeAntigravity(agyBrainDir, now); },
        [&] { return probeClaude(claudeProjectsDir, now); });
}

// The override files win; otherwise the two tools' probes, in this order.
AgentRunwayState MicrowaveWatcher::combine(const QString &brainDir, const std::optional<QString> &dunloFallbackDir,
                                           const QDateTime &now, const std::function<int()> &antigravity,
                                           const std::function<int()> &claude) {
    QStringList overrideDirs{brainDir};
    if (dunloFallbackDir) overrideDirs << *dunloFallbackDir;
    for (const QString &dir : overrideDirs) {
        const std::optional<RunwayOverride> o = readOverride(dir);
        // An unreadable or expired override doesn't end the search; the next folder still gets its
        // turn.
        if (!o || !(o->expiresAt > now)) continue;
        // Minutes are rounded up and then raised to at least 5: 12.5 minutes left gives 13, and 61
        // seconds gives 2, so 5.
        const double minutesLeft = std::ceil(now.msecsTo(o->expiresAt) / 1000.0 / 60.0);
        return AgentRunwayState(AgentStatus::cooking, {o->agent}, std::max<qint64>(5, qint64(minutesLeft)), o->reason,
                                now);
    }

    QStringList agents;
    std::optional<QString> reason;
    // Stays at 20 unless Antigravity is working, which makes it 25, also when Claude Code works
    // beside it.
    qint64 runway = 20;
    bool waiting = false;

    const int a = antigravity();
    if (a == 1) {
        agents << QStringLiteral("agy");
        reason = QStringLiteral("Antigravity running");
        runway = 25;
    } else {
        waiting = a == 2;
    }

    const int c = claude();
    if (c == 1) {
        agents << QStringLiteral("claude");
        // A reason already set means that Antigravity is working as well.
        reason = reason ? QStringLiteral("agy + claude running") : QStringLiteral("Claude Code running");
    } else {
        waiting = waiting || c == 2;
    }

    // Working wins over waiting: with one agent busy and the other waiting for the user, the state
    // is still cooking, the one status that lets a stare run.
    const AgentStatus status = !agents.isEmpty() ? AgentStatus::cooking
                               : waiting         ? AgentStatus::needsHuman
                                                 : AgentStatus::idle;
    return AgentRunwayState(status, agents, runway, reason, now);
}
