// The ways out of a break stay whole on screen at every size, however long the activity's
// name and how text are: the countdown's two buttons and its unlock, the check-in's room
// states, note field and answers, the picker's way back. Read off the layouts alone.
#include "kit/fonts.h"
#include "kit/hold_to_unlock.h"
#include "kit/theme.h"
#include "screens/break_dial.h"
#include "screens/check_in.h"
#include "screens/pick_grid.h"
#include "tests/screens/long_texts.h"
#include "tests/screens/screen_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
using LongTexts::kLongHow;
using LongTexts::kLongName;

// The named laptop and desktop sizes, and the small ones that squeeze hardest.
const QSize kSizes[] = {{1280, 800}, {1366, 768}, {1728, 1117}, {2560, 1440}, {1280, 720}, {1024, 600}};

std::string at(const QSizeF &s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString(); }

BreakDial::Facts dialFacts(bool longTexts) {
    BreakDial::Facts f;
    f.emoji = QStringLiteral("🧽");
    f.title = longTexts ? kLongName : QStringLiteral("Kitchen");
    f.how = longTexts ? kLongHow : QStringLiteral("Wipe the counters.");
    f.tint = WFTheme::mint;
    f.showReminder = true;
    f.reminder = QStringLiteral("Your phone dings when it's over.");
    f.household = QStringLiteral("🧹 Sam is tackling kitchen right now \u2014 divide and conquer.");
    f.inCalendar = true;
    return f;
}

void expectWaysOutInside(const BreakDial::Layout &l) {
    const QRectF screen(QPointF(), l.size);
    for (const PaintedButton &b : l.buttons) EXPECT_TRUE(screen.contains(b.rect)) << b.name.toStdString();
    EXPECT_TRUE(screen.contains(QRectF(l.hold))) << "unlock at y " << l.hold.top() << " of " << l.size.height();
}

CheckIn::Facts checkInFacts(bool longTexts, bool chore) {
    CheckIn::Facts f;
    f.emoji = QStringLiteral("🧽");
    f.name = longTexts ? kLongName : QStringLiteral("Kitchen");
    f.chore = chore;
    f.focus = longTexts ? QStringLiteral("Draft the quarterly summary for the whole team before the review, twice over")
                        : QStringLiteral("Draft the summary");
    return f;
}
}  // namespace

TEST(WaysOut, TheCountdownKeepsItsButtonsAndUnlockOnScreenAtEverySize) {
    for (const QSize size : kSizes) {
        for (bool longTexts : {false, true}) {
            SCOPED_TRACE(at(size) + (longTexts ? " long" : " short"));
            const BreakDial::Facts f = dialFacts(longTexts);
            const BreakDial::Layout l = BreakDial::layout(f, size);
            expectWaysOutInside(l);
            ASSERT_EQ(l.buttons.size(), 2);
            EXPECT_EQ(l.buttons[0].name, QStringLiteral("finishEarly"));
            EXPECT_EQ(l.buttons[1].name, QStringLiteral("extendBreak"));
            // The text gives up first: a smaller dial only once the how text is gone and
            // the title is down to one line.
            if (l.scale < 1) {
                EXPECT_EQ(l.how.block.lines, 0);
                EXPECT_EQ(l.title.block.lines, 1);
            }
            const int fullTitle = WFText::measure(f.title, WFFont::rounded(42, WFFont::Black), l.textWidth).lines;
            if (l.title.block.lines < fullTitle) EXPECT_LE(l.how.block.lines, 1);
        }
    }
    // With room to spare nothing is given up.
    const BreakDial::Layout roomy = BreakDial::layout(dialFacts(true), QSizeF(2560, 1440));
    EXPECT_EQ(roomy.scale, 1);
    EXPECT_EQ(roomy.how.block.cut, false);
    EXPECT_EQ(roomy.title.block.cut, false);
}

TEST(WaysOut, TheCountdownsHowTextGivesUpALineExactlyWhenTheColumnNoLongerFits) {
    const BreakDial::Facts f = dialFacts(true);
    const BreakDial::Layout tall = BreakDial::layout(f, QSizeF(1280, 4000));
    const qreal fits = std::ceil(tall.column + 2 * 24);  // the column and its two margins, in whole pixels
    const struct {
        qreal height;
        bool cut;
    } cases[] = {{fits, false}, {fits - 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        const BreakDial::Layout l = BreakDial::layout(f, QSizeF(1280, c.height));
        EXPECT_EQ(l.how.block.lines < tall.how.block.lines, c.cut);
        EXPECT_EQ(l.title.block.lines, tall.title.block.lines);  // the title waits its turn
        EXPECT_EQ(l.scale, 1);
        EXPECT_EQ(l.gap, 24);
        expectWaysOutInside(l);
    }
}

TEST(WaysOut, AOneLineHowTextStaysAndTheGapsGiveFirst) {
    const BreakDial::Facts f = dialFacts(false);  // "Wipe the counters.": one line
    const BreakDial::Layout tall = BreakDial::layout(f, QSizeF(1280, 4000));
    ASSERT_EQ(tall.how.block.lines, 1);
    const qreal fits = std::ceil(tall.column + 2 * 24);
    const struct {
        qreal height;
        bool gapsGive;
    } cases[] = {{fits, false}, {fits - 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        const BreakDial::Layout l = BreakDial::layout(f, QSizeF(1280, c.height));
        EXPECT_EQ(l.how.block.lines, 1);
        EXPECT_EQ(l.gap < 24, c.gapsGive);
        EXPECT_GT(l.gap, 12);
        EXPECT_EQ(l.scale, 1);
    }
}

// Once the texts and the gaps have given all they can, the dial gives up size (down to
// half) before the margins: from the height where it starts, the column still fits.
TEST(WaysOut, TheCountdownsDialGivesUpSizeBeforeTheMargins) {
    const BreakDial::Facts f = dialFacts(false);
    int turn = 0;  // the tallest screen on which the dial is smaller than full
    for (int h = 1000; h > 200 && turn == 0; --h)
        if (BreakDial::layout(f, QSizeF(1280, h)).scale < 1) turn = h;
    ASSERT_GT(turn, 0) << "the dial never gave up size";
    const BreakDial::Layout half = BreakDial::layout(f, QSizeF(1280, 200));
    ASSERT_GT(half.column + 2 * 24, 200);
    const struct {
        qreal height;
        qreal scale;  // 0: between half and full
        bool fits;    // the column inside its margins of 24
    } cases[] = {{qreal(turn + 1), 1, true}, {qreal(turn), 0, true}, {qreal(turn - 40), 0, true}, {200, 0.5, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        const BreakDial::Layout l = BreakDial::layout(f, QSizeF(1280, c.height));
        if (c.scale > 0)
            EXPECT_EQ(l.scale, c.scale);
        else
            EXPECT_TRUE(l.scale > 0.5 && l.scale < 1) << l.scale;
        EXPECT_EQ(l.column + 2 * 24 <= c.height + 0.01, c.fits) << l.column;
        EXPECT_EQ(l.pill.top() >= 24 - 0.01, c.fits) << l.pill.top();
        expectWaysOutInside(l);
    }
}

TEST(WaysOut, TheCheckInKeepsItsRoomStatesFieldAndAnswersOnScreenAtEverySize) {
    for (const QSize size : kSizes) {
        for (bool longTexts : {false, true}) {
            for (bool chore : {false, true}) {
                SCOPED_TRACE(at(size) + (longTexts ? " long" : " short") + (chore ? " chore" : ""));
                const CheckIn::Layout l = CheckIn::layout(checkInFacts(longTexts, chore), size);
                const QRectF screen(QPointF(), l.size);
                QStringList names;
                for (const PaintedButton &b : l.buttons) {
                    names << b.name;
                    EXPECT_TRUE(screen.contains(b.rect)) << b.name.toStdString() << " at y " << b.rect.top();
                }
                EXPECT_EQ(names, chore ? QStringList({"mess1", "mess2", "mess3", "didIt", "skipped"})
                                       : QStringList({"didIt", "skipped"}));
                EXPECT_TRUE(screen.contains(QRectF(l.edit))) << "note field at y " << l.edit.top();
                EXPECT_TRUE(l.card.contains(QRectF(l.edit)));
            }
        }
    }
}

TEST(WaysOut, TheCheckInsNameGivesUpLinesExactlyWhenTheCardNoLongerFits) {
    const CheckIn::Facts f = checkInFacts(true, true);
    const CheckIn::Layout tall = CheckIn::layout(f, QSizeF(1280, 4000));
    ASSERT_GT(tall.name.block.lines, 1);
    const qreal fits = std::ceil(tall.card.height() + 2 * 24);
    const struct {
        qreal height;
        bool cut;
    } cases[] = {{fits, false}, {fits - 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        const CheckIn::Layout l = CheckIn::layout(f, QSizeF(1280, c.height));
        EXPECT_EQ(l.name.block.lines < tall.name.block.lines, c.cut);
        EXPECT_GE(l.card.top(), c.cut ? 0 : 24);
    }
}

TEST(WaysOut, ThePickersWayBackAndGridAreOnScreenAtTheNamedSizes) {
    ScreenFixture f;
    PickGrid grid(f.b(), *f.app, {});
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1728, 1117), QSize(2560, 1440)}) {
        SCOPED_TRACE(at(size));
        const PickGrid::Layout l = PickGrid::layout(grid.facts(), size);
        const QRectF screen(QPointF(), l.size);
        EXPECT_TRUE(screen.contains(l.back));
        EXPECT_TRUE(screen.contains(l.grid));
        for (const PaintedButton &b : PickGrid::buttonsFor(l, 0, 0))
            EXPECT_TRUE(screen.contains(b.rect)) << b.name.toStdString();
    }
}
