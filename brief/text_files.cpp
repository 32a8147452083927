#include "brief/text_files.h"

#include "platform/core/shown_text.h"
#include "platform/defaults/bounded_read.h"
#include "platform/defaults/save_reports.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <sys/stat.h>

namespace BriefText {

std::optional<QString> readUtf8(const QString &path, qint64 maxBytes, BoundedRead::Links links) {
    const BoundedRead::Result read = BoundedRead::whole(path, maxBytes, links);
    if (!read.ok()) return std::nullopt;
    return ShownText::utf8(read.bytes);
}

bool writeRegular(const QString &path, const QByteArray &bytes, QString *why) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const QString reason = QStringLiteral("not a regular file");
        SaveReports::failed(QFileInfo(path).absoluteFilePath(), reason);
        if (why) *why = reason;
        return false;
    }
    return SafeFiles::writeAtomic(path, bytes, why);
}

void reportWrite(const QString &path, const QString &why) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (why.isEmpty())
        SaveReports::succeeded(absolute);
    else
        SaveReports::failed(absolute, why);
}

namespace {
// Counts grapheme clusters, stopping once the count passes `stop`.
qsizetype countUpTo(const QString &text, qsizetype stop) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1 && count <= stop) ++count;
    return count;
}
}  // namespace

bool longerThan(const QString &text, qsizetype n) {
    if (text.size() <= n) return false;  // a character is at least one code unit
    // The boundary finder reads the whole text it is given: look at a growing
    // start of it. All but the last character of a start are whole characters.
    for (qsizetype part = 64 * (n + 2);; part *= 2) {
        if (part >= text.size()) return countUpTo(text, n) > n;
        if (countUpTo(text.left(part), n + 1) > n + 1) return true;
    }
}

qsizetype characters(const QString &text) { return countUpTo(text, text.size()); }

QStringView trimSpacesTabs(QStringView text) {
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

}  // namespace BriefText
