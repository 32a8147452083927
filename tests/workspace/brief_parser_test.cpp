// The brief's split into headline, lead paragraphs and sections.
#include "brief_text/parsed_brief_document.h"

#include <gtest/gtest.h>

namespace {
// The expected section has no identifier, because a parsed one differs from parse to parse.
struct Section {
    QString heading;
    QStringList lines;
};
struct Expected {
    QString headline;
    QStringList lead;
    QList<Section> sections;
};

// The failed ASSERT on the section count leaves this function before the loop can index past the
// shorter list. It does not end the calling test, so the cases after it still run.
void expectDoc(const QString &text, const Expected &want, const char *what) {
    SCOPED_TRACE(what);
    const ParsedBriefDocument d = ParsedBriefDocument::parse(text);
    EXPECT_EQ(d.headline, want.headline);
    EXPECT_EQ(d.leadParagraphs, want.lead);
    ASSERT_EQ(d.sections.size(), want.sections.size());
    for (qsizetype i = 0; i < d.sections.size(); ++i) {
        EXPECT_EQ(d.sections[i].heading, want.sections[i].heading) << i;
        EXPECT_EQ(d.sections[i].lines, want.sections[i].lines) << i;
    }
}
// The headline of a text that has no title line.
const QString kDefault = QStringLiteral("Today's Edition");
}  // namespace

TEST(BriefParser, WorkedExample) {
    // Covers the main rules in one text: blank lines vanish, Errands is dropped because no line
    // follows it, and the second title stays as text in Rhythm because the headline is already
    // taken. The bullet loses its indent but keeps its dash.
    const QString text = QStringLiteral(
        "\n"
        "# **Bright** steady day\n"
        "A clear start; the afternoon stays open.\n"
        "   \t\n"
        "## Weather and *Daylight*\n"
        "  - Sun on the porch by 7:40.\n"
        "## Errands\n"
        "\n"
        "## Rhythm\n"
        "### Later\n"
        "# A second title");
    expectDoc(
        text,
        {"Bright steady day",
         {"A clear start; the afternoon stays open."},
         {{"Weather and Daylight", {"- Sun on the porch by 7:40."}}, {"Rhythm", {"### Later", "# A second title"}}}},
        "worked example");
    // Identifiers are drawn anew at each parse.
    EXPECT_NE(ParsedBriefDocument::parse(text).sections[0].id, ParsedBriefDocument::parse(text).sections[0].id);
}

TEST(BriefParser, EdgeCases) {
    const QString nbsp = QString(QChar(0x00a0));
    const QString ideographic = QString(QChar(0x3000));
    struct Case {
        const char *what;
        QString text;
        Expected want;
    };
    // Double asterisks leave a title in pairs from the left: ***big*** loses two at the front and
    // two at the back, leaving *big*. A heading loses single ones as well. Lines are split at the
    // line feed alone and a carriage return is not blank, so a CRLF blank line survives as text.
    // Trimming comes before the marker is read: a marker followed by nothing but spaces has lost
    // its space by then and is plain text. With an asterisk after the space it is still a heading,
    // whose name ends up empty.
    const QList<Case> cases = {
        {"empty", "", {kDefault, {}, {}}},
        {"only blank lines", " \n\t\n\n", {kDefault, {}, {}}},
        {"no title: lines before a section are lead",
         "one\ntwo\n## S\nthree",
         {kDefault, {"one", "two"}, {{"S", {"three"}}}}},
        {"title after a section keeps it open",
         "## S\na\n# Title\nb\n# Again",
         {"Title", {}, {{"S", {"a", "b", "# Again"}}}}},
        {"title of asterisks only is empty", "# ** **", {"", {}, {}}},
        {"title of four asterisks is empty", "# ****", {"", {}, {}}},
        {"single asterisks stay in the title", "# *word*", {"*word*", {}, {}}},
        {"three asterisks leave one", "# ***big***", {"*big*", {}, {}}},
        {"every asterisk goes from a heading", "## ***Hot* take**\nx", {kDefault, {}, {{"Hot take", {"x"}}}}},
        {"heading without lines is dropped", "## A\n\n## B\nx\n## C\n  \n", {kDefault, {}, {{"B", {"x"}}}}},
        {"markers that are not headings stay",
         "###x\n#word\n#\n##\n1. one\n> quote\n```",
         {kDefault, {"###x", "#word", "#", "##", "1. one", "> quote", "```"}, {}}},
        {"indented bullet loses its indent", "## S\n  - item", {kDefault, {}, {{"S", {"- item"}}}}},
        {"blank lines do not end a section", "## S\na\n\n\nb", {kDefault, {}, {{"S", {"a", "b"}}}}},
        {"CRLF keeps the carriage return", "# T\r\nlead\r\n\r\n## S\r\n", {"T\r", {"lead\r", "\r"}, {}}},
        {"a lone carriage return keeps a section alive", "## S\n\r\n", {kDefault, {}, {{"S", {"\r"}}}}},
        {"no-break, ideographic space and tab are trimmed",
         nbsp + "\tlead" + ideographic + "\n" + ideographic + "## " + nbsp + "S" + nbsp + "\n\tx",
         {kDefault, {"lead"}, {{"S", {"x"}}}}},
        {"form feed and vertical tab are not trimmed", "\fa\n\vb\v", {kDefault, {"\fa", "\vb\v"}, {}}},
        {"a heading marker whose space was trimmed is text", "##  \nx", {kDefault, {"##", "x"}, {}}},
        {"empty heading with a space after the marker", "## *\nx", {kDefault, {}, {{"", {"x"}}}}},
    };
    for (const Case &c : cases) expectDoc(c.text, c.want, c.what);
}
