// One line of inline Markdown: what shows, in which look, and which links may open.
#include "brief_text/inline_markdown.h"

#include <gtest/gtest.h>

namespace {
// The parse written back as a compact string: each run's look in braces before its text,
// e.g. "plain {b}bold{} plain", with b bold, i italic, s struck, c code, l<url> link.
QString describe(const InlineText &t) {
    QString out;
    // Starts as the plain look, so a line that begins with plain text gets no braces in front.
    QString look;
    for (const InlineRun &r : t.runs) {
        // The letters are added in a fixed order, so bold and italic together read "bi" however
        // the markers were nested in the source.
        QString now;
        if (r.bold) now += 'b';
        if (r.italic) now += 'i';
        if (r.strike) now += 's';
        if (r.code) now += 'c';
        if (!r.link.isEmpty()) now += "l<" + r.link.toString() + ">";
        // Braces are written only when the look changes: neighbouring runs with the same look read
        // as one, and "{}" marks the return to plain. The last look is not closed, which is why
        // "***both***" gives "{bi}both".
        if (now != look) out += "{" + now + "}";
        look = now;
        // Runs index into the shown text, from which the markers are already gone. Text outside
        // every run would be missing here, so plain stretches need runs too.
        out += t.text.mid(r.start, r.length);
    }
    return out;
}
}  // namespace

TEST(InlineMarkdown, LooksAndLiteralText) {
    struct Case {
        const char *line;
        const char *shows;
    };
    // Markers that do not form a pair stay visible as typed, and so do single tildes, underscores
    // inside a word and stars with spaces around them. Code spans take their content literally,
    // minus one padding space at each end, and a double backtick lets a single one stand inside.
    // Images, HTML, entities and block markers such as "- " are not interpreted; the image case
    // also shows that emphasis inside its brackets stays raw while parsing resumes after it.
    const Case cases[] = {
        {"plain words", "plain words"},
        {"a **bold** word", "a {b}bold{} word"},
        {"a __bold__ word", "a {b}bold{} word"},
        {"an *em* and _em_", "an {i}em{} and {i}em"},
        {"***both***", "{bi}both"},
        {"~~gone~~ left", "{s}gone{} left"},
        {"~single~ tilde", "~single~ tilde"},
        {"use `grep -r` now", "use {c}grep -r{} now"},
        {"``a ` b``", "{c}a ` b"},
        {"` padded `", "{c}padded"},
        {"`*not em*`", "{c}*not em*"},
        {"\\*escaped\\* star", "*escaped* star"},
        {"snake_case_name stays", "snake_case_name stays"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"**unclosed bold", "**unclosed bold"},
        {"*", "*"},
        {"**", "**"},
        {"`unclosed code", "`unclosed code"},
        {"[unclosed link", "[unclosed link"},
        {"[text] (http://x.org)", "[text] (http://x.org)"},
        {"[no dest]", "[no dest]"},
        {"[spaced](http://a b)", "[spaced](http://a b)"},
        {"<b>raw html</b> &amp;", "<b>raw html</b> &amp;"},
        {"![a cat](https://x.org/cat.png)", "![a cat](https://x.org/cat.png)"},
        {"![**alt**](https://x.org/a.png) after *it*", "![**alt**](https://x.org/a.png) after {i}it"},
        {"- 1. # > kept", "- 1. # > kept"},
        {"  two  spaces  ", "  two  spaces  "},
        {"emoji 🌤️ *fine*", "emoji 🌤️ {i}fine"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(InlineMarkdown::parse(QString::fromUtf8(c.line))), QString::fromUtf8(c.shows)) << c.line;
}

TEST(InlineMarkdown, LinkSchemes) {
    struct Case {
        const char *line;
        const char *shows;
    };
    // A refused destination still drops the brackets and keeps the label as plain text. The
    // destination ends at the first closing parenthesis, so "alert(1))" leaves one ")" behind the
    // label. With nested links the inner one wins and the outer brackets stay literal. The scheme
    // is compared without regard to case and comes out in lower case.
    const Case cases[] = {
        {"see [the forecast](https://weather.example/today) now",
         "see {l<https://weather.example/today>}the forecast{} now"},
        {"[plain http](http://example.org)", "{l<http://example.org>}plain http"},
        {"[HTTPS caps](HTTPS://example.org/a)", "{l<https://example.org/a>}HTTPS caps"},
        {"[write](mailto:me@example.org)", "{l<mailto:me@example.org>}write"},
        {"[**bold** link](https://a.org)", "{bl<https://a.org>}bold{l<https://a.org>} link"},
        {"[a file](file:///etc/passwd)", "a file"},
        {"[ours](wrenfield://start)", "ours"},
        {"[relative](notes/today.md)", "relative"},
        {"[script](javascript:alert(1))", "script)"},
        {"[no host](https:///path)", "no host"},
        {"[empty]()", "empty"},
        {"[outer [inner](https://a.org)](https://b.org)", "[outer {l<https://a.org>}inner{}](https://b.org)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(InlineMarkdown::parse(QString::fromUtf8(c.line))), QString::fromUtf8(c.shows)) << c.line;

    // The same rule asked directly of a URL, apart from parsing: the web and mail schemes may
    // open, while local files, the app's own scheme and relative paths may not.
    EXPECT_TRUE(InlineMarkdown::opens(QUrl("https://a.org")));
    EXPECT_TRUE(InlineMarkdown::opens(QUrl("mailto:a@b.org")));
    for (const char *bad : {"file:///tmp/x", "wrenfield://go", "ftp://a.org", "data:text/html,hi", "relative/path", ""})
        EXPECT_FALSE(InlineMarkdown::opens(QUrl(bad))) << bad;
}
