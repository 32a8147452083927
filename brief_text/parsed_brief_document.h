#pragma once
// The daily brief split into a headline, lead paragraphs and titled sections. Line
// markers inside the lines (bullets, emphasis, links) are kept as written: the reader
// card interprets them.

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

struct ParsedBriefDocument {
    struct SectionBlock {
        QUuid id;  // new at every parse
        QString heading;
        QStringList lines;  // never empty in a parse result
    };

    QString headline;
    QStringList leadParagraphs;
    QList<SectionBlock> sections;

    // Any text, possibly empty; never fails. Lines are split at line feeds only; each is
    // trimmed of tabs and space separators (never of line breaks, so a carriage return stays).
    static ParsedBriefDocument parse(const QString &text);

    static inline const QString defaultHeadline = QStringLiteral("Today's Edition");
};

namespace BriefText {
// Tab or a character of the space-separator category.
bool isHorizontalSpace(QChar c);
// `s` without horizontal space at either end.
QString trimHorizontal(QStringView s);
// True for a line that begins with a bullet marker ("- " or "* "): the card
// shows a dot and the rest of it.
bool isBullet(QStringView line);
// The line without its bullet marker, if it has one.
QStringView withoutBullet(QStringView line);
}  // namespace BriefText
