// Whether the reader shows anything of a brief: which characters draw nothing,
// and what of a parsed brief the card shows.
#include "brief_text/shown_brief.h"

#include <QStringList>
#include <unicode/uchar.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {
// What Unicode's properties say of a code point, as ICU gives them: white
// space, default-ignorable, controls, format characters (but the number signs
// drawn over the digits after them), unassigned code points, noncharacters,
// surrogates and private use draw nothing; letters, marks, numbers,
// punctuation and symbols do.
bool nothingByProperties(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
        u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT))
        return true;
    switch (u_charType(c)) {
        case U_FORMAT_CHAR:
            return !u_hasBinaryProperty(c, UCHAR_PREPENDED_CONCATENATION_MARK);
        case U_CONTROL_CHAR:
        case U_UNASSIGNED:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

// The symbols whose glyph is empty, which no property names.
constexpr char32_t kEmptyGlyphs[] = {0x2800, 0x303f, 0xfffc};
}  // namespace

// Every code point, held against ICU: a slip at one end of one range is a
// brief judged wrongly.
TEST(ShownBrief, EveryCodePointShowsNothingExactlyWhereUnicodesPropertiesSay) {
    QStringList wrong;
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        const bool nothing = nothingByProperties(UChar32(c)) ||
                             std::find(std::begin(kEmptyGlyphs), std::end(kEmptyGlyphs), c) != std::end(kEmptyGlyphs);
        if (ShownBrief::invisible(c) != nothing && wrong.size() < 20)
            wrong << QString::asprintf("U+%04X", unsigned(c)) + (nothing ? " shows" : " shows nothing");
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
}

// Characters on each side of the boundaries that matter, and real text in
// every script: only what draws nothing is invisible.
TEST(ShownBrief, CharactersOnEachBoundary) {
    struct Case {
        char32_t c;
        bool invisible;
        const char *what;
    };
    const Case cases[] = {
        {0x0000, true, "NUL"},
        {0x001f, true, "the last C0 control"},
        {0x0020, true, "space"},
        {0x0021, false, "exclamation mark"},
        {0x007e, false, "tilde"},
        {0x007f, true, "delete"},
        {0x00a0, true, "no-break space"},
        {0x00ad, true, "soft hyphen"},
        {0x00ae, false, "registered sign"},
        {0x0301, false, "a combining accent"},
        {0x034f, true, "combining grapheme joiner"},
        {0x0600, false, "Arabic number sign, drawn over the digits after it"},
        {0x061c, true, "Arabic letter mark"},
        {0x0627, false, "Arabic alef"},
        {0x115f, true, "Hangul choseong filler"},
        {0x1160, true, "Hangul jungseong filler"},
        {0x1161, false, "Hangul jungseong a"},
        {0x200a, true, "hair space"},
        {0x200b, true, "zero width space"},
        {0x200f, true, "right-to-left mark"},
        {0x2010, false, "hyphen"},
        {0x2800, true, "braille pattern blank"},
        {0x2801, false, "braille pattern dots-1"},
        {0x27ff, false, "long rightwards squiggle arrow"},
        {0x3000, true, "ideographic space"},
        {0x303e, false, "ideographic variation indicator"},
        {0x303f, true, "ideographic half fill space"},
        {0x3040, true, "unassigned"},
        {0x3041, false, "hiragana small a"},
        {0x3164, true, "Hangul filler"},
        {0x3165, false, "Hangul letter ssangnieun"},
        {0x4e00, false, "a CJK ideograph"},
        {0xac00, false, "a Hangul syllable"},
        {0xe000, true, "the first private-use character"},
        {0xf8ff, true, "the last private-use character of the BMP"},
        {0xf900, false, "a CJK compatibility ideograph"},
        {0xfdcf, false, "Arabic ligature salaamuhu"},
        {0xfdd0, true, "the first noncharacter"},
        {0xfe0f, true, "variation selector-16"},
        {0xfeff, true, "byte order mark"},
        {0xffa0, true, "halfwidth Hangul filler"},
        {0xfffb, true, "interlinear annotation terminator"},
        {0xfffc, true, "object replacement character"},
        {0xfffd, false, "replacement character"},
        {0xfffe, true, "noncharacter U+FFFE"},
        {0xffff, true, "noncharacter U+FFFF"},
        {0x10000, false, "Linear B syllable"},
        {0x1f31e, false, "sun with face"},
        {0x1f3fb, false, "a skin tone modifier"},
        {0xe0001, true, "language tag"},
        {0xe0100, true, "variation selector-17"},
        {0xf0000, true, "a supplementary private-use character"},
        {0x10fffd, true, "the last private-use character"},
        {0x10ffff, true, "the last code point"},
    };
    for (const Case &c : cases) EXPECT_EQ(ShownBrief::invisible(c.c), c.invisible) << c.what;
}

// What of a parsed brief the card shows: its own headline, a heading of a
// section with lines, a line as inline Markdown shows it, without its bullet.
TEST(ShownBrief, ABriefShowsWhatTheCardShowsOfIt) {
    const QString zwsp = QString(QChar(0x200b));
    struct Case {
        QString text;
        bool shows;
        const char *what;
    };
    const Case cases[] = {
        {"", false, "nothing"},
        {"# Monday", true, "a title alone"},
        {"# " + QString(42, '*'), false, "a title of paired asterisks"},
        {"# " + QString(43, '*'), true, "a title of asterisks with one left over"},
        {"# " + zwsp.repeated(14), false, "a title of zero-width spaces"},
        {"# Today's Edition\n## Weather\n## Calendar\n", false, "the built-in headline and empty sections"},
        {"# Today's Edition\nRain by noon.", true, "the built-in headline and a line"},
        {"## Weather\n\n## Calendar\n\n## Focus\n", false, "headings without lines"},
        {"## Weather\n- " + zwsp, true, "a heading over an invisible line"},
        {"## **\n- Rain by noon.", true, "an empty heading over a line"},
        {"## " + zwsp + "\n- " + zwsp + "\n* \u2060", false, "bullets of invisible text under an invisible heading"},
        {"-", true, "a dash without its space is a paragraph"},
        {"**" + zwsp + "**", false, "emphasis of an invisible character"},
        {"[](https://example.com/a-long-enough-address)", false, "a link without a label"},
        {"[Forecast](https://example.com/)", true, "a link's label"},
        {"\\*", true, "an escaped asterisk"},
        {"\u0627\u0644\u064a\u0648\u0645", true, "Arabic"},
        {"\u4eca\u65e5", true, "Chinese"},
        {"\U0001F31E", true, "an emoji"},
    };
    for (const Case &c : cases) EXPECT_EQ(ShownBrief::shows(ParsedBriefDocument::parse(c.text)), c.shows) << c.what;
}
