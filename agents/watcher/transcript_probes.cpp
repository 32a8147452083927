// Reading the transcript folders of the two agent tools. The folders can hold
// thousands of old transcripts, so only files touched in the last 75 seconds
// are opened (the Claude Code folder's times come from a TranscriptIndex), and
// no more than their last 8 KiB is read.

#include "agents/watcher/microwave_watcher.h"

#include <QFile>
#include <QStringDecoder>

#include <dirent.h>
#include <sys/stat.h>

namespace {

qint64 mtimeNs(const struct stat &st) { return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec; }

double ageSeconds(qint64 nowNs, qint64 modifiedNs) { return double(nowNs - modifiedNs) / 1e9; }

qint64 toNs(const QDateTime &t) { return t.toMSecsSinceEpoch() * 1000000LL; }

QStringList nonEmptyLines(const QString &text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// One Claude Code transcript: 1 working, 2 finished its turn recently, 0 neither.
int judgeClaudeTranscript(const QString &path, double age) {
    const std::optional<QString> tail = MicrowaveWatcher::readTail(path, MicrowaveWatcher::tailBytes);
    if (!tail) return 0;
    const QStringList lines = nonEmptyLines(*tail);
    const QString last = lines.isEmpty() ? *tail : lines.last();
    if (last.contains(QLatin1String("\"stop_reason\":\"end_turn\"")))
        return age < MicrowaveWatcher::waitingSeconds ? 2 : 0;
    if (age < MicrowaveWatcher::freshSeconds) return 1;
    if (last.contains(QLatin1String("\"tool_use\"")) || last.contains(QLatin1String("\"type\":\"tool_result\"")))
        return 1;
    return 0;
}

}  // namespace

std::optional<QString> MicrowaveWatcher::readTail(const QString &path, qint64 maxBytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = std::max<qint64>(0, f.size());
    const qint64 start = size < maxBytes ? 0 : size - maxBytes;
    if (start > 0) f.seek(start);
    QByteArray bytes = f.readAll();
    f.close();
    if (bytes.isEmpty()) return std::nullopt;
    // A tail cut inside a multi-byte character starts with its continuation
    // bytes; drop them so the rest still decodes.
    if (start > 0) {
        qsizetype skip = 0;
        while (skip < bytes.size() && skip < 3 && (uchar(bytes[skip]) & 0xC0) == 0x80) ++skip;
        bytes.remove(0, skip);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

int MicrowaveWatcher::probeAntigravity(const QString &brainDir, const QDateTime &now) {
    const QByteArray base = QFile::encodeName(brainDir);
    DIR *dir = opendir(base.constData());
    if (!dir) return 0;
    const qint64 nowNs = toNs(now);
    int result = 0;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const QByteArray t = base + '/' + e->d_name + "/.system_generated/logs/transcript.jsonl";
        struct stat st;
        if (stat(t.constData(), &st) != 0) continue;
        const double age = ageSeconds(nowNs, mtimeNs(st));
        if (age >= recentSeconds) continue;
        const std::optional<QString> tail = readTail(QFile::decodeName(t), tailBytes);
        if (!tail) continue;
        const QStringList lines = nonEmptyLines(*tail);
        if (lines.mid(std::max<qsizetype>(0, lines.size() - 4)).join(QLatin1Char('\n'))
                .contains(QLatin1String("\"ask_question\""))) {
            result = 2;
            continue;
        }
        if (age < freshSeconds) {
            result = 1;
            break;
        }
        if (tail->contains(QLatin1String("tool_call")) || tail->contains(QLatin1String("run_command")) ||
            tail->contains(QLatin1String("write_file")) || tail->contains(QLatin1String("edit_file"))) {
            result = 1;
            break;
        }
    }
    closedir(dir);
    return result;
}

int MicrowaveWatcher::probeClaude(TranscriptIndex &index, const QDateTime &now) {
    const qint64 nowNs = toNs(now);
    const qint64 recentNs = qint64(recentSeconds) * 1000000000LL;
    bool waiting = false;
    for (const TranscriptIndex::File &f : index.modifiedSince(nowNs - recentNs + 1)) {
        const int r = judgeClaudeTranscript(QFile::decodeName(f.path), ageSeconds(nowNs, f.mtimeNs));
        if (r == 1) return 1;
        waiting = waiting || r == 2;
    }
    return waiting ? 2 : 0;
}

int MicrowaveWatcher::probeClaude(const QString &projectsDir, const QDateTime &now) {
    TranscriptIndex once(QFile::encodeName(projectsDir));
    return probeClaude(once, now);
}
