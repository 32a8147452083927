/*
 * Checks how text from outside is shortened, both to a length limit and to a single symbol.
 * Lengths are counted in UTF-16 units, while the places where a cut may fall are grapheme
 * clusters, found independently with QTextBoundaryFinder. The samples put emoji, accents and
 * surrogate pairs across the limit, and then use single clusters longer than the limit, where a
 * cut has to fall back to code points.
 */
#include "records/outside_text.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

// Whether `cut` (without its mark) ends where a grapheme cluster of `whole` ends.
bool endsOnACluster(const QString &whole, const QString &cut, const QString &mark) {
    // Without the mark, the cut has to be a prefix of the whole text; otherwise its length would
    // say nothing about a position in it.
    const qsizetype end = cut.size() - mark.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    finder.setPosition(end);
    return whole.startsWith(cut.left(end)) && finder.isAtBoundary();
}

TEST(OutsideText, CutsOnlyWhatIsOverItsLimitAndNeverInsideACluster) {
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");   // eleven units, one cluster
    const QString accent = QStringLiteral("e\u0301");     // e and a combining acute
    const QString astral = QStringLiteral("😀");          // a surrogate pair
    struct Case {
        const char *name;
        QString text;
        qsizetype limit;
    };
    // The mark takes one unit of the limit, so a limit of 10 leaves 9 for text. Unit 9 falls
    // inside the family, which has to go entirely and leaves 5 letters; in the accent and
    // surrogate cases it falls in the middle of a pair, which leaves 8.
    const QList<Case> cases{
        {"under the limit", QString(9, 'a'), 10},
        {"exactly the limit", QString(10, 'a'), 10},
        {"one over", QString(11, 'a'), 10},
        {"a family across the cut", QString(5, 'a') + family + QString(5, 'a'), 10},
        {"an accent across the cut", QString(8, 'a') + accent + accent, 10},
        {"a surrogate pair across the cut", QString(8, 'a') + astral + astral, 10},
        {"900,000 characters", QString(900000, 'x'), 300},
    };
    for (const Case &c : cases) {
        const QString got = OutsideText::cut(c.text, c.limit);
        EXPECT_LE(got.size(), c.limit) << c.name;
        // Text within its limit comes back unchanged and without a mark, even at exactly the
        // limit.
        if (c.text.size() <= c.limit) {
            EXPECT_EQ(got, c.text) << c.name;
            continue;
        }
        EXPECT_TRUE(got.endsWith(QStringLiteral("…"))) << c.name;
        EXPECT_TRUE(endsOnACluster(c.text, got, QStringLiteral("…"))) << c.name;
        // For the 900,000 characters at limit 300 this asks for at least 289 units.
        EXPECT_GE(got.size(), c.limit - 11) << c.name << ": no more than one cluster is lost";
    }
    // One cluster longer than the limit is cut between code points, never inside a pair.
    const QString giant = astral + QString(5000, QChar(0x0301));
    // With one of the two units taken by the mark, the emoji's pair no longer fits, yet the result
    // may neither be empty nor end in half a pair.
    const QString cut = OutsideText::cut(giant, 1 + 1);
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_FALSE(cut.at(cut.size() - 1).isHighSurrogate());
    const QString marked = QStringLiteral("e") + QString(5000, QChar(0x0301));
    // The only cluster boundary before the limit is the start of the text, so the cut keeps 9
    // units, the e and eight accents, and adds the mark.
    EXPECT_EQ(OutsideText::cut(marked, 10), marked.left(9) + QStringLiteral("…"));
}

TEST(OutsideText, ASymbolIsItsFirstClusterAlone) {
    const QString plate = QStringLiteral("🍽️");                      // a code point and its emoji selector
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");                   // eleven units, one cluster
    const QString flag = QStringLiteral("🇳🇴");                       // two regional indicators
    const QString joinedPlates = QStringLiteral("🍽\u200d").repeated(999) + QStringLiteral("🍽");  // one cluster
    const QString e = QStringLiteral("e");
    const QString acute(QChar(0x0301));
    // Taken from the class, so the two boundary cases below move along with the limit.
    const qsizetype most = OutsideText::symbolChars;
    struct Case {
        const char *name;
        QString text;
        QString symbol;
    };
    // A first cluster of up to symbolChars units is kept whole. One unit more and only its first
    // code point remains: the bare e, or one plate out of the 2999 joined units. Leading blanks
    // are skipped, and text with nothing else gives an empty symbol.
    const QList<Case> cases{
        {"a thousand plates", plate.repeated(1000), plate},
        {"a family then more", family + family + QStringLiteral("abc"), family},
        {"flags", flag.repeated(40), flag},
        {"letters", QString(100, 'x'), QStringLiteral("x")},
        {"leading blanks", QStringLiteral("  \t") + plate, plate},
        {"blanks only", QStringLiteral("   "), QString()},
        {"empty", QString(), QString()},
        {"a cluster of exactly the most units", e + acute.repeated(most - 1) + e, e + acute.repeated(most - 1)},
        {"a cluster one unit longer", e + acute.repeated(most), e},
        {"a thousand joined plates", joinedPlates, QStringLiteral("🍽")},
    };
    for (const Case &c : cases) EXPECT_EQ(OutsideText::symbol(c.text), c.symbol) << c.name;
}

}  // namespace
