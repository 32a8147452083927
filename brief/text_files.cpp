#include "brief/text_files.h"

#include "platform/defaults/bounded_read.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace BriefText {

std::optional<QString> readUtf8(const QString &path, qint64 maxBytes) {
    const BoundedRead::Result read = BoundedRead::whole(path, maxBytes);
    if (!read.ok()) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(read.bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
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
    return countUpTo(text, n) > n;
}

qsizetype characters(const QString &text) { return countUpTo(text, text.size()); }

QString trimSpacesTabs(QStringView text) {
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from).toString();
}

}  // namespace BriefText
