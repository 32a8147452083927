#include "records/outside_text.h"

#include <QTextBoundaryFinder>

namespace OutsideText {

QString cut(const QString &text, qsizetype limit, const QString &mark) {
    if (text.size() <= limit) return text;
    const qsizetype room = qMax<qsizetype>(0, limit - mark.size());
    // A boundary depends only on what comes before it and the one character
    // after it, so the finder reads a short start, never the whole text.
    const QString start = text.left(room + 2);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, start);
    finder.setPosition(room);
    qsizetype at = room;
    if (!finder.isAtBoundary()) at = finder.toPreviousBoundary();
    if (at <= 0) {
        // One cluster longer than the room (a letter under thousands of
        // marks): cut between code points instead.
        at = room;
        if (at > 0 && text.at(at - 1).isHighSurrogate()) --at;
    }
    return text.left(at) + mark;
}

QString symbol(const QString &text) {
    qsizetype from = 0;
    while (from < text.size() && text.at(from).isSpace()) ++from;
    if (from == text.size()) return {};
    // As in cut: the first boundary needs the text only up to one unit after it.
    const QString start = text.mid(from, symbolChars + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, start);
    const qsizetype end = finder.toNextBoundary();
    if (end > 0 && end <= symbolChars) return start.left(end);
    const bool pair = start.size() > 1 && start.at(0).isHighSurrogate() && start.at(1).isLowSurrogate();
    return start.left(pair ? 2 : 1);
}

}  // namespace OutsideText
