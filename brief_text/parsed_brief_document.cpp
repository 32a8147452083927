/*
 * Sorts a brief's text into headline, lead paragraphs and sections in one pass over its lines,
 * holding the section being filled aside until the next heading or the end of the text closes it.
 */
#include "brief_text/parsed_brief_document.h"

namespace BriefText {
bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimHorizontal(QStringView s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isHorizontalSpace(s[from])) ++from;
    while (to > from && isHorizontalSpace(s[to - 1])) --to;
    return s.mid(from, to - from).toString();
}

bool isBullet(QStringView line) { return line.startsWith(u"- ") || line.startsWith(u"* "); }

QStringView withoutBullet(QStringView line) { return isBullet(line) ? line.mid(2) : line; }
}  // namespace BriefText

namespace {
QString withoutPairedAsterisks(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Pairs go from left to right and a lone asterisk stays: "***a**" becomes "*a".
        if (s[i] == u'*' && i + 1 < s.size() && s[i + 1] == u'*') {
            ++i;
            continue;
        }
        out.append(s[i]);
    }
    return out;
}
}  // namespace

ParsedBriefDocument ParsedBriefDocument::parse(const QString &text) {
    ParsedBriefDocument doc;
    doc.headline = defaultHeadline;
    bool titleSeen = false;
    std::optional<SectionBlock> open;
    const auto closeOpen = [&] {
        // A heading with no lines after it is dropped here, which keeps a section's lines from
        // ever being empty.
        if (open && !open->lines.isEmpty()) doc.sections.append(std::move(*open));
        open.reset();
    };

    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QString line = BriefText::trimHorizontal(raw);
        if (line.isEmpty()) continue;
        // Only the first such line is the title; a later one is kept as an ordinary line. Trimming
        // comes first, so a bare "# " arrives as "#" and is no title.
        if (!titleSeen && line.startsWith(QLatin1String("# "))) {
            doc.headline = BriefText::trimHorizontal(withoutPairedAsterisks(line.mid(2)));
            titleSeen = true;
        } else if (line.startsWith(QLatin1String("## "))) {
            closeOpen();
            QString heading = line.mid(3);
            // Unlike in the title, single asterisks go too.
            heading.remove(u'*');
            open = SectionBlock{QUuid::createUuid(), BriefText::trimHorizontal(heading), {}};
        } else if (!open) {
            doc.leadParagraphs.append(line);
        } else {
            open->lines.append(line);
        }
    }
    closeOpen();
    return doc;
}
