// The daily picks of a brief, and the "alreadyUsed" list over a folder of briefs.

#include "brief/picks.h"
#include "brief_day.h"

#include <gtest/gtest.h>

using Brief::Pick;

// Checks which bold texts of a brief count as picks, and how the picks of a folder of briefs are
// gathered into one list a heading. The first test feeds single markdown texts to picks and
// compares heading, text and order. The second writes dated files and reads them back through
// alreadyUsed, where the date in the name, the given time and the number of days decide which
// files take part.
TEST(Picks, WhatCountsAsAPick) {
    struct Case {
        const char *name;
        QString markdown;
        QList<Pick> expected;
    };
    // The title's bold text stands in each case built on this, so all of them also check that a
    // first-level heading gives no pick.
    const QString h = QStringLiteral("# Title **not a pick**\n## Word of the day\n");
    // The limits are 2 and 80 characters, both included. Full stop and quotes are trimmed, so
    // “Less is more.” gives Less is more. A heading loses its ** marks first; if nothing is left,
    // the picks below it are dropped.
    const QList<Case> cases = {
        {"colon before, full stop after the bold", h + "Today: **Serendipity**.", {{"Word of the day", "Serendipity"}}},
        {"full stop and closing quote inside the bold",
         h + "**“Less is more.”**",
         {{"Word of the day", "Less is more"}}},
        {"a degree sign", h + "**12°C and sun**", {}},
        {"no letter (a year)", h + "**2026**", {}},
        {"starts with a digit", h + "**3 good things**", {}},
        {"one character", h + "**x**", {}},
        {"two characters", h + "**ox**", {{"Word of the day", "ox"}}},
        {"an unpaired pair ends the line", h + "**one** and **two", {{"Word of the day", "one"}}},
        {"two on a line, in order",
         h + "- **alpha** then **beta**",
         {{"Word of the day", "alpha"}, {"Word of the day", "beta"}}},
        {"bold above the first heading", "**Early bird**\n## Later\ntext", {}},
        {"a heading in bold", "## **Quote** of the day\n**Carpe diem**", {{"Quote of the day", "Carpe diem"}}},
        {"an empty heading", "## **\n**Lost pick**", {}},
        {"a third-level heading is a line", "## Verse\n### **Psalm 23**", {{"Verse", "Psalm 23"}}},
        {"indented heading with tabs", "\t## Phrase  \n **gracias** ", {{"Phrase", "gracias"}}},
        {"81 characters", h + "**" + QString(81, 'a') + "**", {}},
        {"80 characters", h + "**" + QString(80, 'a') + "**", {{"Word of the day", QString(80, 'a')}}},
        {"an emoji family counts as one character",
         h + "**a👨‍👩‍👧**",
         {{"Word of the day", "a👨‍👩‍👧"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Brief::picks(c.markdown), c.expected);
    }
}

TEST(AlreadyUsed, NewestFirstWithoutCaseDuplicatesAndAtMostFortyAHeading) {
    BriefDay day;  // Monday, 14 December 2026
    day.put("briefing-2026-12-13.md", "## Word\n**Serendipity**\n## Quote\n**Carpe diem**\n");
    // The evening brief counts as newer than the morning one of the same date, so Petrichor comes
    // before Serendipity. The lower-case serendipity of the day before is a duplicate and falls
    // out, while Hygge on the same line stays.
    day.put("briefing-evening-2026-12-13.md", "## Word\n**Petrichor**\n");
    day.put("briefing-2026-12-12.md", "## Word\n**serendipity** and **Hygge**\n");
    day.put("briefing-2026-10-25.md", "## Word\n**Fifty days old**\n");  // 50 days ago
    day.put("briefing-notadate.md", "## Word\n**No date**\n");
    // One invalid byte leaves the whole file out, not just the line it is on.
    day.put("briefing-2026-12-11.md", QByteArray("## Word\n**bad \xff utf8**\n"));
    QByteArray many = "## Many\n";
    for (int i = 0; i < 45; ++i) many += "**pick " + QByteArray::number(i) + "**\n";
    day.put("briefing-2026-12-10.md", many);
    day.put("notes.md", "## Word\n**Not a brief**\n");

    const auto used = Brief::alreadyUsed(day.dir.path(), 45, day.clock.now(), day.brain->cal());
    EXPECT_EQ(used.value("Word"), QStringList({"Petrichor", "Serendipity", "Hygge"}));
    EXPECT_EQ(used.value("Quote"), QStringList({"Carpe diem"}));
    EXPECT_EQ(used.value("Many").size(), 40);
    // Picks 0 to 39 make forty; 40 to 44 are cut off, so within a file the first ones win.
    EXPECT_EQ(used.value("Many").last(), "pick 39");
    EXPECT_EQ(used.size(), 3);

    // Written at midnight: the brief of exactly 45 days before is left out, the next day's is read.
    day.put("briefing-2026-10-30.md", "## Edge\n**Left out**\n");
    // From this date to 14 December are 44 days, from 30 October 45. Both files come after the
    // first call, whose count of three headings this one would have raised.
    day.put("briefing-2026-10-31.md", "## Edge\n**Kept**\n");
    const auto atMidnight = Brief::alreadyUsed(day.dir.path(), 45, berlinAt(2026, 12, 14, 0, 0), day.brain->cal());
    EXPECT_EQ(atMidnight.value("Edge"), QStringList({"Kept"}));
}
