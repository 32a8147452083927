#include "brief/run_verdict.h"

#include "brief/extract.h"
#include "brief/written_brief.h"
#include "brief_text/shown_brief.h"
#include "model/file_limits.h"
#include "platform/core/shown_text.h"
#include "platform/defaults/bounded_read.h"

#include <QFile>
#include <QStringList>

#include <cstring>

namespace RunVerdict {

namespace {

// "brief.out" is read up to this size; a larger output holds no brief.
constexpr qint64 kMaxOutputBytes = qint64(1) << 20;

// A limit as the status says it: "256 KiB".
QString sizeText(qint64 bytes) {
    if (bytes % FileLimits::MiB == 0) return QString::number(bytes / FileLimits::MiB) + QStringLiteral(" MiB");
    if (bytes % FileLimits::KiB == 0) return QString::number(bytes / FileLimits::KiB) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

// What the script wrote, as the status quotes it: its control characters
// (line breaks included) as blanks, the ends trimmed.
QString quoted(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return QLatin1Char('"') + text.trimmed() + QLatin1Char('"');
}

QString processes(const std::vector<RunProcesses::Left> &list) {
    QStringList named;
    for (const RunProcesses::Left &l : list) named << QStringLiteral("PID %1 (%2)").arg(l.pid).arg(l.name);
    return named.join(QStringLiteral(", "));
}

// What the run gave: what was at WRENFIELD_OUT, else what it printed.
struct Given {
    bool wrote = false;  // something was at WRENFIELD_OUT
    std::optional<QByteArray> brief;
    bool printed = false;
    QString notTaken;    // why what was at WRENFIELD_OUT is not the brief
    QString notPrinted;  // why what it printed is not the brief (it is no text)
    bool tooLarge = false;
};

// Why what is at WRENFIELD_OUT is not what the script had written as it ended; empty when it is.
QString sinceTheEnd(const Facts &f, const WrittenBrief::Look &look) {
    if (!f.ending) return QString();  // it did not end by itself: the run fails for that
    if (!f.writersAtEnd.empty())
        return QStringLiteral("it was still being written when %1 ended, by %2")
            .arg(f.scriptName, processes(f.writersAtEnd));
    const QByteArray atEnd = f.briefAtEnd.value_or("none");
    if (atEnd == QByteArray::fromStdString(look.line)) return QString();
    return atEnd == "none" ? QStringLiteral("it was written after %1 ended").arg(f.scriptName)
                           : QStringLiteral("it changed after %1 ended").arg(f.scriptName);
}

Given written(const Facts &f, const WrittenBrief::Look &look) {
    using Kind = WrittenBrief::Look::Kind;
    Given g;
    g.wrote = true;
    g.notTaken = sinceTheEnd(f, look);
    if (!g.notTaken.isEmpty()) return g;
    switch (look.kind) {
        case Kind::link:
            g.notTaken = QStringLiteral("a symbolic link, which is not followed");
            break;
        case Kind::other:
            g.notTaken = QStringLiteral("not a regular file");
            break;
        case Kind::unreadable:
            g.notTaken = QString::fromLocal8Bit(std::strerror(look.error));
            break;
        case Kind::none:
        case Kind::file: {
            // What the reader would never show is no brief: a file too large, or no text.
            QByteArray bytes = QByteArray::fromStdString(look.bytes);
            if (qint64(bytes.size()) > FileLimits::briefBytes) {
                g.tooLarge = true;
                break;
            }
            g.notTaken = ShownText::notText(bytes);
            if (g.notTaken.isEmpty()) g.brief = std::move(bytes);
            break;
        }
    }
    return g;
}

Given given(const Facts &f) {
    const WrittenBrief::Look look =
        WrittenBrief::look(QFile::encodeName(f.runFile).constData(), size_t(FileLimits::briefBytes));
    if (look.kind != WrittenBrief::Look::Kind::none) return written(f, look);
    Given g;
    if (!f.stoppedFor.isEmpty()) return g;  // what it printed was cut short
    const BoundedRead::Result read = BoundedRead::whole(f.outFile, kMaxOutputBytes);
    if (!read.ok()) return g;
    std::optional<QString> output = ShownText::utf8(read.bytes);
    const std::optional<QString> extracted = output ? Brief::extract(std::move(*output)) : std::nullopt;
    // Output that is no text holds no brief: it says so, rather than that none was printed.
    if (!extracted) {
        g.notPrinted = ShownText::notText(read.bytes);
        return g;
    }
    QByteArray brief = extracted->toUtf8();
    g.notPrinted = ShownText::notText(brief);
    if (!g.notPrinted.isEmpty()) return g;
    g.brief = std::move(brief);
    g.printed = true;
    g.tooLarge = g.brief->size() > FileLimits::briefBytes;
    return g;
}

// Text of which the brief reader would show nothing (besides the headline it gives a brief without a title).
bool showsNothing(const QByteArray &bytes) {
    return !bytes.isEmpty() && !ShownBrief::shows(ParsedBriefDocument::parse(QString::fromUtf8(bytes)));
}

// Why what the reader shows nothing of is no brief, as the status says it.
const QString kNothingShown = QStringLiteral(
    "the brief reader shows nothing of it (only white space, invisible characters, Markdown markers or headings "
    "without lines)");

// Why it failed when it did not end by itself, or left what could not be stopped; empty otherwise.
QString howItEnded(const Facts &f) {
    const QString notStopped = f.left.empty() ? QString() : QStringLiteral("could not stop ") + processes(f.left);
    // A run that was stopped says so first, then what of it could not be stopped.
    QString stopped = f.stoppedFor;
    if (stopped.isEmpty() && f.killed) stopped = QStringLiteral("it ran for more than 10 minutes and was stopped");
    if (!stopped.isEmpty()) return notStopped.isEmpty() ? stopped : stopped + QStringLiteral("; ") + notStopped;
    if (f.keeperSignal != 0)
        return QStringLiteral("%1 was stopped: the process that ran it was ended by signal %2")
            .arg(f.scriptName)
            .arg(f.keeperSignal);
    if (!notStopped.isEmpty()) return notStopped;
    if (f.ending && f.ending->signalled)
        return QStringLiteral("%1 was ended by signal %2").arg(f.scriptName).arg(f.ending->code);
    return QString();
}

// Why what it gave is no brief; empty when it is one.
QString whatItGave(const Facts &f, const Given &g) {
    if (!g.notTaken.isEmpty())
        return QStringLiteral("what %1 wrote to WRENFIELD_OUT is not taken as the brief (%2)")
            .arg(f.scriptName, g.notTaken);
    if (g.tooLarge)
        return QStringLiteral("its brief is larger than %1, more than can be shown")
            .arg(sizeText(FileLimits::briefBytes));
    const QByteArray brief = g.brief.value_or(QByteArray());
    const bool nothingShown = showsNothing(brief);
    if (g.brief && brief.size() > 40 && !nothingShown) return QString();
    // A keeper that said nothing of the script's end (it could not start it) has only its exit code.
    const int code = f.ending ? f.ending->code : f.exitCode;
    if (code != 0) return f.scriptName + QStringLiteral(" exited with code ") + QString::number(code);
    if (!g.notPrinted.isEmpty())
        return QStringLiteral("what %1 printed is not taken as the brief (%2); it is in brief.out")
            .arg(f.scriptName, g.notPrinted);
    if (g.wrote && nothingShown)
        return QStringLiteral("what %1 wrote to WRENFIELD_OUT (%2 bytes) is not a brief: %3")
            .arg(f.scriptName)
            .arg(brief.size())
            .arg(kNothingShown);
    if (g.printed && nothingShown)
        return QStringLiteral("what %1 printed is not a brief: %2; it is in brief.out")
            .arg(f.scriptName, kNothingShown);
    if (g.wrote)
        return QStringLiteral("%1 wrote only %2 bytes to WRENFIELD_OUT, not a brief of more than 40 bytes: %3")
            .arg(f.scriptName)
            .arg(brief.size())
            .arg(quoted(brief));
    return f.scriptName + QStringLiteral(
                              " didn't print a brief of more than 40 characters "
                              "(what it printed is in brief.out)");
}

}  // namespace

Outcome judge(const Facts &facts) {
    const Given g = given(facts);
    Outcome outcome;
    outcome.failure = howItEnded(facts);
    if (outcome.failure.isEmpty()) outcome.failure = whatItGave(facts, g);
    // A keeper that said nothing of the script's end never ran it to its end.
    if (outcome.failure.isEmpty() && !facts.ending)
        outcome.failure = facts.scriptName + QStringLiteral(" exited with code ") + QString::number(facts.exitCode);
    if (outcome.failure.isEmpty()) {
        outcome.brief = g.brief;
        outcome.printed = g.printed;
    }
    return outcome;
}

}  // namespace RunVerdict
