#include "brief_text/shown_brief.h"

#include "brief_text/inline_markdown.h"

#include <unicode/uchar.h>

namespace ShownBrief {

bool invisible(char32_t c) {
    const UChar32 u = UChar32(c);
    if (!u_isgraph(u)) return !u_hasBinaryProperty(u, UCHAR_PREPENDED_CONCATENATION_MARK);
    return u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_charType(u) == U_PRIVATE_USE_CHAR ||
           c == 0x2800 || c == 0x303f || c == 0xfffc;
}

bool visible(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!invisible(c)) return true;
    }
    return false;
}

bool shows(const ParsedBriefDocument &doc) {
    const auto shown = [](QStringView line) { return visible(InlineMarkdown::parse(line).text); };
    const auto lineShown = [&](const QString &line) { return shown(BriefText::withoutBullet(line)); };
    if (doc.headline != ParsedBriefDocument::defaultHeadline && shown(doc.headline)) return true;
    for (const QString &line : doc.leadParagraphs)
        if (lineShown(line)) return true;
    for (const ParsedBriefDocument::SectionBlock &section : doc.sections) {
        if (visible(section.heading)) return true;
        for (const QString &line : section.lines)
            if (lineShown(line)) return true;
    }
    return false;
}

}  // namespace ShownBrief
