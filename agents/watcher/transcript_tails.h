#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// What the agent probes look for at the end of one transcript.
struct TailFacts {
    bool endTurn = false;         // the last line says the agent finished its turn (Claude Code)
    bool toolInLastLine = false;  // the last line shows a tool in use (Claude Code)
    bool question = false;        // the last four lines ask the user a question (Antigravity)
    bool toolInTail = false;      // a tool call anywhere in the tail (Antigravity)

    static TailFacts of(const QString &tail);
};

// The tails of recently modified transcripts, read at most `readsPerProbe`
// times per probe and remembered by modification time, so that a folder full
// of freshly touched files (copied, restored, synced) is read over several
// probes instead of stalling one: an unchanged transcript is never read twice,
// and what a probe could not read waits for the next one.
class TranscriptTails {
public:
    static constexpr int unbounded = -1;
    explicit TranscriptTails(int readsPerProbe = unbounded) : readsPerProbe_(readsPerProbe) {}

    // Starts a probe: a fresh read budget; what was modified before
    // `oldestNs` is forgotten.
    void beginProbe(qint64 oldestNs);

    // The facts of `path` as modified at `mtimeNs`; nothing when its tail
    // can't be read (missing, not a regular file, empty, not UTF-8) or when
    // this probe's budget is spent (then deferred() counts it).
    std::optional<TailFacts> facts(const QByteArray &path, qint64 mtimeNs);

    int readsThisProbe() const { return reads_; }
    int deferredThisProbe() const { return deferred_; }

private:
    struct Entry {
        qint64 mtimeNs = 0;
        std::optional<TailFacts> facts;
    };
    const int readsPerProbe_;
    int reads_ = 0;
    int deferred_ = 0;
    QHash<QByteArray, Entry> entries_;
};
