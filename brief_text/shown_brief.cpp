/*
 * Judges a parsed brief by its characters: lines lose their bullet marker and inline Markdown, and
 * what remains must hold one character that invisible() does not rule out. The search ends at the
 * first one found.
 */
#include "brief_text/shown_brief.h"

#include "brief_text/inline_markdown.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace ShownBrief {

bool invisible(char32_t c) {
    const UChar32 u = UChar32(c);
    if (!u_isgraph(u)) return !u_hasBinaryProperty(u, UCHAR_PREPENDED_CONCATENATION_MARK);
    return u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(u) == U_PRIVATE_USE_CHAR ||
           c == 0x2800 || c == 0x303f || c == 0xfffc;
}

bool visible(QStringView text) {
    // Whole code points are needed: half of a surrogate pair would be classed as invisible.
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint c) { return !invisible(c); });
}

bool shows(const ParsedBriefDocument &doc) {
    const auto shown = [](QStringView line) { return visible(InlineMarkdown::parse(line).text); };
    const auto lineShown = [&](const QString &line) { return shown(BriefText::withoutBullet(line)); };
    if (doc.headline != ParsedBriefDocument::defaultHeadline && shown(doc.headline)) return true;
    for (const QString &line : doc.leadParagraphs)
        if (lineShown(line)) return true;
    for (const ParsedBriefDocument::SectionBlock &section : doc.sections) {
        // The heading is tested as stored, without the inline Markdown step.
        if (visible(section.heading)) return true;
        for (const QString &line : section.lines)
            if (lineShown(line)) return true;
    }
    return false;
}

}  // namespace ShownBrief
