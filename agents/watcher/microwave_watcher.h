#pragma once

#include "records/agent_state.h"
#include "agents/stare/microwave_state_machine.h"
#include "agents/watcher/transcript_index.h"
#include "agents/watcher/transcript_tails.h"
#include "platform/x11input/input_sources.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The agent watcher's one long-lived object. It owns the stare state machine
// and reads what it needs of the outside world: the key presses since the last
// look, the application in front, and whether AI coding agents are working,
// learned from the transcript files the agent tools keep under the home folder
// and from an optional "runway-override.json". It never writes a file.
class MicrowaveWatcher {
public:
    // `dunloDir` is the companion app's folder searched for a second override
    // file (only with `allowDunloFallback`); when not given it is
    // $XDG_DATA_HOME/Dunlo, or <homeDir>/.local/share/Dunlo.
    MicrowaveWatcher(QString brainDir, QString homeDir, bool allowDunloFallback, InputSources sources,
                     std::optional<QString> dunloDir = std::nullopt);

    const QString brainDir;
    const QString homeDir;
    const bool allowDunloFallback;
    MicrowaveStateMachine stateMachine;
    quint32 lastKeyDownCounter = 0;
    QDateTime lastProbeAt;  // invalid: never probed
    AgentRunwayState cachedAgentState;

    // Records the key presses counted since the last call (a change of 1 to
    // 500; anything else only prunes the minute window) and returns them.
    qint64 pollHardwareKeyDown(const QDateTime &at);
    void resetStare() { stateMachine.resetStare(); }
    // The identifier of the application in front, or nothing.
    std::optional<QString> frontmostBundleID();
    // The agents' state, probed at most every 2 seconds unless forced.
    AgentRunwayState pollAgentState(const QDateTime &now, bool force);

    // Whether key presses and the front application can be read in this
    // session; when not, the watcher never starts a stare and this says why.
    bool inputAvailable() const { return sources_.available(); }
    QString inputUnavailableReason() const { return sources_.unavailableReason; }

    // The index of the Claude Code folder, once the first probe made it.
    const TranscriptIndex *claudeIndex() const { return claudeIndex_.get(); }
    // The transcript tails the probes read and remember (for tests and the benchmark).
    const TranscriptTails &tails() const { return tails_; }

    QString antigravityDir() const { return antigravityDir_; }
    QString claudeProjectsDir() const;
    // The companion app's folder searched for a second override (see the
    // constructor); resolved once, when the watcher is made.
    std::optional<QString> dunloFallbackDir() const { return dunloFallbackDir_; }

    static AgentRunwayState probeAgents(const QString &brainDir, const QString &agyBrainDir,
                                        const QString &claudeProjectsDir,
                                        const std::optional<QString> &dunloFallbackDir, const QDateTime &now);
    // 0: no agent working, 1: an agent is working, 2: an agent waits for the user.
    // The forms with TranscriptTails read at most its budget of tails, newest
    // first, and leave the others to a later probe; the others read them all.
    static int probeAntigravity(const QString &brainDir, const QDateTime &now);
    static int probeAntigravity(const QString &brainDir, TranscriptTails &tails, const QDateTime &now);
    // The Claude Code answer from an index of the projects folder kept by
    // inotify, which spares a stat of every old transcript on every probe; the
    // watcher keeps one. The first form walks the folder once.
    static int probeClaude(const QString &projectsDir, const QDateTime &now);
    static int probeClaude(TranscriptIndex &index, const QDateTime &now);
    static int probeClaude(TranscriptIndex &index, TranscriptTails &tails, const QDateTime &now);
    // The UTF-8 text of the file's last `maxBytes` bytes; nothing when the file
    // can't be read, isn't a regular file, is empty or isn't valid UTF-8.
    static std::optional<QString> readTail(const QString &path, qint64 maxBytes);
    // The override file in `dir`, when it is a regular file of at most
    // overrideMaxBytes that decodes.
    static std::optional<RunwayOverride> readOverride(const QString &dir);

    static constexpr qint64 tailBytes = 8192;
    static constexpr double recentSeconds = 75;   // older transcripts are never opened
    static constexpr double freshSeconds = 35;    // touched this recently: working
    static constexpr double waitingSeconds = 20;  // a finished Claude Code turn counts as waiting this long
    static constexpr qint64 probeIntervalMs = 2000;
    static constexpr qint64 overrideMaxBytes = 64 * 1024;
    // Transcript tails one probe of the watcher reads at most (about 10 ms).
    static constexpr int tailReadsPerProbe = 100;

private:
    static AgentRunwayState combine(const QString &brainDir, const std::optional<QString> &dunloFallbackDir,
                                    const QDateTime &now, const std::function<int()> &antigravity,
                                    const std::function<int()> &claude);

    InputSources sources_;
    std::unique_ptr<TranscriptIndex> claudeIndex_;
    TranscriptTails tails_{tailReadsPerProbe};
    const QString antigravityDir_;
    const std::optional<QString> dunloFallbackDir_;
};
