/*
 * Looks for fixed substrings in the end of a transcript, without parsing its JSON, and caches the
 * outcome by path and modification time. A caller that keeps one TranscriptTails across probes
 * calls beginProbe() first, then facts() for each file; the read budget goes to files in the order
 * they are asked for.
 */
#include "agents/watcher/transcript_tails.h"

#include "agents/watcher/microwave_watcher.h"

#include <QFile>
#include <QStringList>

TailFacts TailFacts::of(const QString &tail) {
    const QStringList lines = tail.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString last = lines.isEmpty() ? tail : lines.last();
    TailFacts f;
    f.endTurn = last.contains(QLatin1String("\"stop_reason\":\"end_turn\""));
    f.toolInLastLine =
        last.contains(QLatin1String("\"tool_use\"")) || last.contains(QLatin1String("\"type\":\"tool_result\""));
    // With 10 lines this starts at index 6; with 3 lines the clamp to 0 takes them all.
    f.question = lines.mid(std::max<qsizetype>(0, lines.size() - 4))
                     .join(QLatin1Char('\n'))
                     .contains(QLatin1String("\"ask_question\""));
    f.toolInTail = tail.contains(QLatin1String("tool_call")) || tail.contains(QLatin1String("run_command")) ||
                   tail.contains(QLatin1String("write_file")) || tail.contains(QLatin1String("edit_file"));
    return f;
}

void TranscriptTails::beginProbe(qint64 oldestNs) {
    reads_ = 0;
    deferred_ = 0;
    entries_.removeIf(
        [oldestNs](const QHash<QByteArray, Entry>::iterator &it) { return it.value().mtimeNs < oldestNs; });
}

std::optional<TailFacts> TranscriptTails::facts(const QByteArray &path, qint64 mtimeNs) {
    const auto known = entries_.constFind(path);
    // A failed read is cached too, so an unreadable file costs no further budget until its time
    // changes.
    if (known != entries_.constEnd() && known->mtimeNs == mtimeNs) return known->facts;
    if (readsPerProbe_ != unbounded && reads_ >= readsPerProbe_) {
        // Nothing is stored for a deferred file, so the next probe tries it again.
        ++deferred_;
        return std::nullopt;
    }
    ++reads_;
    Entry e;
    e.mtimeNs = mtimeNs;
    if (const auto tail = MicrowaveWatcher::readTail(QFile::decodeName(path), MicrowaveWatcher::tailBytes))
        e.facts = TailFacts::of(*tail);
    entries_.insert(path, e);
    return e.facts;
}
