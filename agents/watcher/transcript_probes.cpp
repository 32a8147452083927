// Reading the transcript folders of the two agent tools. The folders can hold
// thousands of old transcripts, so only files touched in the last 75 seconds
// are opened (the Claude Code folder's times come from a TranscriptIndex), no
// more than their last 8 KiB is read, newest first, and a watcher's probe reads
// a bounded number of tails (TranscriptTails), leaving the rest to later probes.

#include "agents/watcher/microwave_watcher.h"

#include "platform/defaults/bounded_read.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

qint64 mtimeNs(const struct stat &st) { return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec; }

double ageSeconds(qint64 nowNs, qint64 modifiedNs) { return double(nowNs - modifiedNs) / 1e9; }

qint64 toNs(const QDateTime &t) { return t.toMSecsSinceEpoch() * 1000000LL; }

constexpr qint64 kRecentNs = qint64(MicrowaveWatcher::recentSeconds) * 1000000000LL;

// The oldest modification time that still counts as recent.
qint64 oldestRecentNs(qint64 nowNs) { return nowNs - kRecentNs + 1; }

// One Claude Code transcript: 1 working, 2 finished its turn recently, 0 neither.
int judgeClaude(const TailFacts &f, double age) {
    if (f.endTurn) return age < MicrowaveWatcher::waitingSeconds ? 2 : 0;
    if (age < MicrowaveWatcher::freshSeconds) return 1;
    return f.toolInLastLine ? 1 : 0;
}

// One Antigravity transcript, by the same scale.
int judgeAntigravity(const TailFacts &f, double age) {
    if (f.question) return 2;
    if (age < MicrowaveWatcher::freshSeconds) return 1;
    return f.toolInTail ? 1 : 0;
}

// Newest first: the transcripts most likely to show a working agent are read
// before a probe's budget runs out.
void newestFirst(QList<TranscriptIndex::File> &files) {
    std::sort(files.begin(), files.end(), [](const TranscriptIndex::File &a, const TranscriptIndex::File &b) {
        return a.mtimeNs != b.mtimeNs ? a.mtimeNs > b.mtimeNs : a.path < b.path;
    });
}

// 1 as soon as one transcript shows a working agent; else 2 when one waits.
int judgeAll(QList<TranscriptIndex::File> files, TranscriptTails &tails, qint64 nowNs,
             int (*judge)(const TailFacts &, double)) {
    newestFirst(files);
    bool waiting = false;
    for (const TranscriptIndex::File &f : files) {
        const std::optional<TailFacts> facts = tails.facts(f.path, f.mtimeNs);
        if (!facts) continue;
        const int r = judge(*facts, ageSeconds(nowNs, f.mtimeNs));
        if (r == 1) return 1;
        waiting = waiting || r == 2;
    }
    return waiting ? 2 : 0;
}

}  // namespace

std::optional<QString> MicrowaveWatcher::readTail(const QString &path, qint64 maxBytes) {
    BoundedRead::Result r = BoundedRead::tail(path, maxBytes);
    if (!r.ok() || r.bytes.isEmpty()) return std::nullopt;
    QByteArray &bytes = r.bytes;
    // A tail cut inside a multi-byte character starts with its continuation
    // bytes; drop them so the rest still decodes.
    qsizetype skip = 0;
    while (r.offset > 0 && skip < bytes.size() && skip < 3 && (uchar(bytes[skip]) & 0xC0) == 0x80) ++skip;
    bytes.remove(0, skip);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

int MicrowaveWatcher::probeAntigravity(const QString &brainDir, const QDateTime &now) {
    TranscriptTails tails;
    return probeAntigravity(brainDir, tails, now);
}

int MicrowaveWatcher::probeAntigravity(const QString &brainDir, TranscriptTails &tails, const QDateTime &now) {
    const QByteArray base = QFile::encodeName(brainDir);
    DIR *dir = opendir(base.constData());
    if (!dir) return 0;
    const qint64 nowNs = toNs(now);
    QList<TranscriptIndex::File> recent;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        QByteArray t = base + '/' + e->d_name + "/.system_generated/logs/transcript.jsonl";
        struct stat st;
        if (stat(t.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (mtimeNs(st) < oldestRecentNs(nowNs)) continue;
        recent.append({std::move(t), mtimeNs(st)});
    }
    closedir(dir);
    return judgeAll(std::move(recent), tails, nowNs, judgeAntigravity);
}

int MicrowaveWatcher::probeClaude(TranscriptIndex &index, TranscriptTails &tails, const QDateTime &now) {
    const qint64 nowNs = toNs(now);
    return judgeAll(index.modifiedSince(oldestRecentNs(nowNs)), tails, nowNs, judgeClaude);
}

int MicrowaveWatcher::probeClaude(TranscriptIndex &index, const QDateTime &now) {
    TranscriptTails tails;
    return probeClaude(index, tails, now);
}

int MicrowaveWatcher::probeClaude(const QString &projectsDir, const QDateTime &now) {
    TranscriptIndex once(QFile::encodeName(projectsDir));
    return probeClaude(once, now);
}
