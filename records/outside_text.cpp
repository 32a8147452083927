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

}  // namespace OutsideText
