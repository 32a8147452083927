/*
 * Checks the built-in starter catalog, the free-choice activity and the location guessed from a
 * time zone. The catalog test walks the activities once, checking that ids are unique and that
 * categories and groups refer to entries that exist, while it tallies chores and rooms; then it
 * sends the whole catalog through its JSON form. Totals are fixed numbers, so adding or removing a
 * starter entry means updating them here. Later tests change one returned copy to show that others
 * are unaffected, and compare guessed longitudes with a table.
 */
#include "engine/eligibility.h"
#include "engine/records_json.h"
#include "engine/starter.h"

#include <QSet>
#include <QTimeZone>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {
// Berlin is still on standard time on 20 March, so noon there is 11:00 UTC.
const QDateTime kNow = QDateTime(QDate(2024, 3, 20), QTime(12, 0), QTimeZone("Europe/Berlin")).toUTC();
}

TEST(Starter, CatalogIsCompleteAndConsistent) {
    const Catalog c = Engine::starterCatalog(kNow);
    EXPECT_EQ(c.activities.size(), 33);
    EXPECT_EQ(c.groups.size(), 5);
    EXPECT_EQ(c.categories.size(), 10);
    EXPECT_FALSE(c.horizon);
    EXPECT_EQ(c.dayStart, 8.0);
    EXPECT_EQ(c.dayEnd, 22.0);

    qint64 targets = 0;
    for (const CategoryRule &r : c.categories) targets += r.target;
    EXPECT_EQ(targets, 15);

    QSet<QString> ids;
    int chores = 0, rooms = 0;
    for (const Activity &a : c.activities) {
        EXPECT_FALSE(ids.contains(a.id)) << "duplicate " << a.id.toStdString();
        ids.insert(a.id);
        EXPECT_TRUE(c.categories.contains(a.category)) << a.id.toStdString();
        // An activity without groups is allowed and simply has no names to look up.
        for (const QString &g : a.groups.value_or(QStringList{}))
            EXPECT_TRUE(c.groups.contains(g)) << a.id.toStdString() << " names " << g.toStdString();
        EXPECT_FALSE(a.emoji.isEmpty() || a.name.isEmpty() || a.how.isEmpty()) << a.id.toStdString();
        EXPECT_LT(a.from, a.to) << a.id.toStdString();
        // Optional fields no starter activity carries.
        EXPECT_FALSE(a.next || a.months || a.days || a.endsDay || a.afterDay || a.off) << a.id.toStdString();
        // A bool adds 0 or 1, so this counts the activities that are chores.
        chores += a.isChore();
        rooms += Engine::isRoom(a);
        // "sun" and "first" are words with their own meaning; any other anchor has to parse as a
        // span of time.
        if (a.anchor && *a.anchor != "sun" && *a.anchor != "first") {
            EXPECT_TRUE(Engine::parseSpan(*a.anchor)) << a.id.toStdString();
        }
    }
    EXPECT_EQ(chores, 8);
    EXPECT_EQ(rooms, 5);

    ASSERT_TRUE(c.checklist);
    EXPECT_EQ(c.checklist->size(), 7);
    EXPECT_EQ(Engine::morningChecklist(), *c.checklist);
    EXPECT_EQ(Engine::resetIdeas().size(), 6);
    // Each reset-day idea opens with one emoji, a joined sequence counted once, then a space.
    for (const QString &idea : Engine::resetIdeas()) {
        // The boundary is a position in UTF-16 units. A weight lifter takes two units and its
        // variation selector one, so the first boundary is 3 and the character at 3 must be the
        // space.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, idea);
        EXPECT_EQ(idea.mid(graphemes.toNextBoundary(), 1), QStringLiteral(" ")) << idea.toStdString();
    }

    // It survives its own file format unchanged (every emoji with its selectors).
    const auto bytes = encodeCatalog(c);
    ASSERT_TRUE(bytes);
    const auto back = decodeCatalog(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
    // The emoji must stand in the file as plain UTF-8 bytes, selector included, not as escapes.
    EXPECT_TRUE(bytes->contains(QString::fromUtf8("\xF0\x9F\x8F\x8B\xEF\xB8\x8F").toUtf8()));  // weight lifter + VS16
}

TEST(Starter, EveryCallIsAFreshCopy) {
    Catalog a = Engine::starterCatalog(kNow);
    const Catalog b = Engine::freshCatalog(kNow);
    EXPECT_EQ(a, b);
    // Both a nested activity and the checklist are changed, so a catalog that shared either list
    // with later calls would show up in the comparisons below.
    a.activities[0].name = "changed";
    a.checklist->append("more");
    EXPECT_NE(a, Engine::starterCatalog(kNow));
    EXPECT_EQ(b, Engine::starterCatalog(kNow));
}

TEST(Starter, FreeChoice) {
    const Activity &f = Engine::freeChoice();
    EXPECT_EQ(f.id, "free-choice");
    EXPECT_EQ(f.title(), QString::fromUtf8("🚶 Your call, offline"));
    EXPECT_EQ(f.category, "rest");
    EXPECT_EQ(f.maxPerDay, 99);
    EXPECT_EQ(f.from, 0);
    EXPECT_EQ(f.to, 24);
    EXPECT_EQ(f.weight, 1);
    // Tests whether the optionals are set, not what they hold: a daylight of false would fail here
    // too.
    EXPECT_FALSE(f.minGap || f.groups || f.anchor || f.soft || f.daylight || f.weeklyMax || f.days);
}

TEST(Starter, GuessedLocationFromTheStandardOffset) {
    struct Case {
        const char *zone;
        QDateTime at;
        double lon;
    };
    const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0), QTimeZone::utc());
    const QDateTime summer(QDate(2024, 7, 15), QTime(12, 0), QTimeZone::utc());
    // The expected longitude is 15 degrees per hour of standard offset. New York at UTC-5 gives
    // -75 in July as well, where the daylight offset of -4 would give -60; Kolkata at 5.5 hours
    // gives 82.5.
    const Case cases[] = {
        {"America/New_York", winter, -75},
        {"America/New_York", summer, -75},  // daylight saving is taken off
        {"Europe/Berlin", summer, 15},
        {"Asia/Kolkata", winter, 82.5},
        {"Pacific/Kiritimati", winter, 180},  // UTC+14 → 210, clamped
        {"Etc/GMT+12", winter, -180},         // UTC−12
        {"UTC", summer, 0},
    };
    for (const Case &c : cases) {
        const auto place = Engine::guessedLocation(QTimeZone(c.zone), c.at);
        EXPECT_EQ(place.lat, 40.0) << c.zone;
        EXPECT_DOUBLE_EQ(place.lon, c.lon) << c.zone;
    }
}
