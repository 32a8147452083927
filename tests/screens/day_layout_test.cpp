// Where the morning, evening and day-off screens put things, read from their layouts
// without painting: the ways out stay whole on the common displays, the texts, the list
// and the brief give up room first.
#include "brief_reader/briefing_view.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "screens/day_off_screen.h"
#include "screens/evening_screen.h"
#include "screens/morning_figures.h"

#include <gtest/gtest.h>

namespace {
const QSize kCommon[] = {{1280, 800}, {1366, 768}, {1728, 1117}, {2560, 1440}};

std::string at(QSizeF s) { return std::to_string(int(s.width())) + "x" + std::to_string(int(s.height())); }

bool whole(const QRectF &r, QSizeF screen) { return QRectF(QPointF(0, 0), screen).contains(r); }

Morning::Facts morning(int items, QSet<int> ticks = {}, std::optional<MorningPeek> peek = std::nullopt) {
    Morning::Facts f;
    for (int i = 0; i < items; ++i) f.checklist << QStringLiteral("\U0001F4A7 Item number %1").arg(i + 1);
    f.checks = std::move(ticks);
    f.peek = peek;
    return f;
}

QList<RadarMission> fourIdeas() {
    return {{"🌿", "Walk", "Around the block, twice if the light holds", "a"},
            {"📚", "Read", "Ten pages of the novel on the nightstand", "b"},
            {"🍲", "Cook", "Something slow with whoever is home", "c"},
            {"🎲", "Play", "A board game after dinner", "d"}};
}
}  // namespace

TEST(MorningLayout, TheFooterStaysWholeAndTheListGivesUpHeightFirst) {
    const qreal rowsOf7 = 7 * 44.0;  // a sanity floor for seven rows and their gaps
    struct Case {
        QSizeF size;
        int items;
        bool cardWhole;   // the whole card fits
        bool listWhole;   // the whole checklist (up to 350) shows without scrolling
    } cases[] = {
        {{1280, 800}, 7, true, true},    {{1366, 768}, 7, true, true},     {{1728, 1117}, 7, true, true},
        {{2560, 1440}, 7, true, true},   {{2560, 1440}, 12, true, true},   // 350 high; the rest scrolls
        {{1280, 640}, 7, true, false},   {{1024, 560}, 7, true, false},    // short screens: the list shrinks
        {{900, 360}, 7, false, false},   // shorter than the card with one row: the header goes first
    };
    for (const Case &c : cases) {
        for (const QSet<int> &ticks : {QSet<int>{1}, QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}) {
            const Morning::Layout l = Morning::layout(morning(c.items, ticks), c.size);
            SCOPED_TRACE(at(c.size) + " items " + std::to_string(c.items) + " ticks " + std::to_string(ticks.size()));
            for (const PaintedButton &b : l.buttons)
                if (!b.name.startsWith("row")) EXPECT_TRUE(whole(b.rect, c.size)) << b.name.toStdString();
            EXPECT_EQ(l.hold.isEmpty(), ticks.size() >= c.items);
            if (!l.hold.isEmpty()) EXPECT_TRUE(whole(QRectF(l.hold), c.size));
            EXPECT_EQ(whole(l.card, c.size), c.cardWhole);
            EXPECT_LE(l.card.bottom(), c.size.height() - 8);
            const qreal wanted = qMin<qreal>(350, l.listContent);
            EXPECT_EQ(l.list.height() == wanted, c.listWhole);
            EXPECT_GE(l.list.height(), l.rows.first().rect.height());  // never less than a row
            if (c.items == 7 && c.listWhole) EXPECT_GT(l.list.height(), rowsOf7);
        }
    }
}

TEST(MorningLayout, TheBoundariesOfTheListTheCardAndTheBrief) {
    const Morning::Facts f = morning(7, {0});
    const Morning::Layout tall = Morning::layout(f, QSizeF(1280, 1400));
    const qreal fixed = tall.card.height() - tall.list.height();
    const qreal list = qMin<qreal>(350, tall.listContent);
    const qreal full = 64 + fixed + list;  // the height at which the whole list just fits
    EXPECT_EQ(Morning::layout(f, QSizeF(1280, full)).list.height(), list);
    EXPECT_EQ(Morning::layout(f, QSizeF(1280, full - 1)).list.height(), list - 1);
    // With the list down to one row: centred while the card fits with 8 to spare at each
    // end; past that its foot stays 8 above the edge.
    const qreal cardH = fixed + tall.rows.first().rect.height();
    EXPECT_EQ(Morning::layout(f, QSizeF(1280, cardH + 16)).card.top(), 8);
    const Morning::Layout tight = Morning::layout(f, QSizeF(1280, cardH + 15));
    EXPECT_EQ(tight.card.height(), cardH);
    EXPECT_EQ(tight.card.bottom(), cardH + 15 - 8);
    // The footer's row is as tall as its taller piece (the button or the hold), 18 under
    // the focus entry and inside the card's padding of 28.
    const QRectF laptop = tall.buttons.last().rect, hold(tall.hold);
    ASSERT_EQ(tall.buttons.last().name, "needLaptop");
    EXPECT_NEAR(qMin(laptop.top(), hold.top()), tall.focusBox.bottom() + 18, 0.5);
    EXPECT_NEAR(qMax(laptop.bottom(), hold.bottom()), tall.card.bottom() - 28, 0.5);
    // Scrolled as far as it goes, the last row's foot stands on the list's foot.
    const Morning::Layout end = Morning::layout(morning(12, {0}), QSizeF(1280, 1400), 10000);
    ASSERT_GT(end.scroll, 0);
    EXPECT_EQ(end.rows.last().rect.bottom(), end.list.bottom());
    // The brief takes what is left of the width up to 660, and shows from 320; the card
    // and the brief stand centred together, or the card alone while the brief is left out.
    struct Case {
        int width;
        int brief;
        bool shown;
        qreal cardLeft;
    } cases[] = {{951, 319, false, (951 - 520) / 2.0},
                 {952, 320, true, 40},
                 {1291, 659, true, 40},
                 {1292, 660, true, 40},
                 {2560, 660, true, (2560 - 520 - 32 - 660) / 2.0}};
    for (const Case &c : cases) {
        const Morning::Layout l = Morning::layout(f, QSizeF(c.width, 800));
        EXPECT_EQ(l.brief.marginsRemoved(BriefingView::shadowMargins()).width(), c.brief) << c.width;
        // As tall as the screen allows, up to 740.
        EXPECT_EQ(l.brief.marginsRemoved(BriefingView::shadowMargins()).height(), 800 - 2 * 32) << c.width;
        EXPECT_EQ(l.briefShown, c.shown) << c.width;
        EXPECT_EQ(l.card.left(), c.cardLeft) << c.width;
        if (c.shown) EXPECT_GE(l.brief.marginsRemoved(BriefingView::shadowMargins()).left(), l.card.right()) << c.width;
    }
}

// The header: the medallion and the three texts, one under the other 3 apart, centred
// together on the header's height, 14 right of the medallion.
TEST(MorningLayout, TheHeaderStacksItsTextsBesideTheMedallion) {
    const Morning::Layout l = Morning::layout(morning(3), QSizeF(1280, 800));
    EXPECT_EQ(l.kicker.text, "MORNING RITUAL");
    EXPECT_EQ(l.title.text, "Good morning.");
    const qreal medal = 58 * 1.45, x = l.card.left() + 28;
    EXPECT_EQ(l.medal, QPointF(x + medal / 2, l.card.top() + 28 + medal / 2));
    EXPECT_EQ(l.kicker.at.x(), x + medal + 14);
    EXPECT_EQ(l.title.at, QPointF(x + medal + 14, l.kicker.at.y() + l.kicker.block.height + 3));
    EXPECT_EQ(l.sub.at, QPointF(x + medal + 14, l.title.at.y() + l.title.block.height + 3));
    EXPECT_NEAR((l.kicker.at.y() + l.sub.at.y() + l.sub.block.height) / 2, l.medal.y(), 0.01);
}

// The progress line over its bar, each row's circle and text, the focus entry's star and line.
TEST(MorningLayout, TheProgressTheRowsAndTheFocusEntryPlaceTheirParts) {
    Morning::Facts f = morning(7, {0, 1, 2});
    f.topFocus = QStringLiteral("Send the draft");
    const Morning::Layout l = Morning::layout(f, QSizeF(1280, 900));
    const qreal x = l.card.left() + 28, inner = 520 - 2 * 28;
    EXPECT_EQ(l.count.text, "3 of 7 complete");
    EXPECT_EQ(l.count.color, WFTheme::inkMuted);
    EXPECT_EQ(l.count.at.x(), x);
    EXPECT_EQ(l.percent, "43%");
    EXPECT_EQ(l.percentColor, WFTheme::amber);
    EXPECT_EQ(l.percentFont, WFFont::rounded(12, WFFont::Black));
    EXPECT_NEAR(l.percentAt.x() + WFText::tabularWidth(l.percent, l.percentFont), x + inner, 0.01);
    // The bar spans the card's inside, 6 high, 6 under the line and 18 over the list.
    EXPECT_EQ(l.bar.left(), x);
    EXPECT_EQ(l.bar.size(), QSizeF(inner, 6));
    EXPECT_GE(l.bar.top() - 6, l.count.at.y() + l.count.block.height - 0.01);
    EXPECT_LT(l.bar.top() - 6 - l.count.block.height, l.count.at.y());
    EXPECT_NEAR(l.list.top() - l.bar.bottom(), 18, 0.01);
    for (const Morning::Layout::Row &row : l.rows) {
        EXPECT_EQ(row.circle, QPointF(row.rect.left() + 14 + 11, row.rect.center().y()));
        EXPECT_EQ(row.text.at.x(), row.rect.left() + 14 + 22 + 12);
        EXPECT_NEAR(row.text.at.y() + row.text.block.height / 2, row.rect.center().y(), 0.01);
    }
    // The star 13 in from the entry's edge, the focus line 9 beyond it, both on its middle.
    const qreal star = WFSymbol::extent(QStringLiteral("star.fill"), 12).width();
    EXPECT_EQ(l.star, QPointF(l.focusBox.left() + 13 + star / 2, l.focusBox.center().y()));
    ASSERT_TRUE(l.focusLine.has_value());
    EXPECT_EQ(l.focusLine->at.x(), l.focusBox.left() + 13 + star + 9);
    EXPECT_NEAR(l.focusLine->at.y() + l.focusLine->block.height / 2, l.focusBox.center().y(), 0.01);
    // Every item ticked: the line and the percentage turn mint.
    const Morning::Layout done = Morning::layout(morning(2, {0, 1}), QSizeF(1280, 900));
    EXPECT_EQ(done.count.text, "All set for today");
    EXPECT_EQ(done.count.color, WFTheme::mint);
    EXPECT_EQ(done.percentColor, WFTheme::mint);
}

TEST(MorningLayout, TextsGiveUpLinesBeforeTheRowsAndTheFooterGrow) {
    Morning::Facts f = morning(3, {0}, MorningPeek::review);
    f.checklist[1] = QString("A checklist item far too long for its row ").repeated(4);
    f.topFocus = QString("A focus title that goes on and on ").repeated(5);
    const Morning::Layout l = Morning::layout(f, QSizeF(1366, 768));
    EXPECT_EQ(l.rows[1].rect.height(), l.rows[0].rect.height());
    // A row holds its tick circle and its line inside an 11 padding above and below.
    EXPECT_GE(l.rows[0].rect.height(), 11 + 22 + 11);
    EXPECT_GE(l.rows[0].rect.height(), 11 + l.rows[0].text.block.height + 11);
    EXPECT_EQ(l.rows[1].text.block.lines, 1);
    EXPECT_TRUE(l.rows[1].text.block.cut);
    ASSERT_TRUE(l.focusLine.has_value());
    EXPECT_TRUE(l.focusLine->block.cut);
    EXPECT_TRUE(l.field.isEmpty());  // the focus line instead of the field
    ASSERT_TRUE(l.status.has_value());
    EXPECT_EQ(l.status->text, "2 items still open");
    EXPECT_EQ(l.status->color, WFTheme::amber);  // a review's open items, not the preview's muted note
    EXPECT_LE(l.status->at.x() + l.status->block.width, l.buttons.last().rect.left() - 8);
    EXPECT_EQ(l.status->at.x(), l.card.left() + 28);
    EXPECT_NEAR(l.status->at.y() + l.status->block.height / 2, l.buttons.last().rect.center().y(), 0.01);
    // A row scrolled out of sight is no target for the mouse, but stays in the keyboard's order.
    const Morning::Layout scrolled = Morning::layout(morning(12), QSizeF(1280, 800), 200);
    ASSERT_GT(scrolled.scroll, 0);
    EXPECT_EQ(scrolled.buttons.first().rect.height(), 0);
    EXPECT_EQ(scrolled.buttons.first().rect.top(), scrolled.list.top());
    // Its foot just on the list's top edge, a row is still out of sight above.
    const qreal rowH = scrolled.rows.first().rect.height();
    const Morning::Layout touching = Morning::layout(morning(12), QSizeF(1280, 800), rowH);
    ASSERT_EQ(touching.rows.first().rect.bottom(), touching.list.top());
    EXPECT_EQ(touching.buttons.first().rect.height(), 0);
    EXPECT_EQ(touching.buttons.first().rect.top(), touching.list.top());
    EXPECT_EQ(Morning::scrollToShow(scrolled, 0), 0);
    EXPECT_EQ(Morning::scrollToShow(scrolled, 5), scrolled.scroll);  // already in view
    EXPECT_EQ(Morning::scrollToShow(scrolled, -1), scrolled.scroll);  // no such row
    EXPECT_EQ(Morning::scrollToShow(scrolled, 12), scrolled.scroll);
    const Morning::Layout unscrolled = Morning::layout(morning(12), QSizeF(1280, 800));
    EXPECT_EQ(Morning::scrollToShow(unscrolled, 11), unscrolled.listContent - unscrolled.list.height());
}

TEST(DayEndLayout, TheWaysOutStayWholeAndTheTopGivesUpFirst) {
    DayOffScreen::Facts d;
    d.weekLine = "2 of 4 full workdays completed this week";
    d.ideas = fourIdeas();
    d.breakMin = 25;
    EveningScreen::Facts e;
    e.side = EveningScreen::Side::editions;
    e.ideas = fourIdeas();
    e.live = true;
    e.breakMin = 25;
    // The day-off column's height, and the screens just tall enough for it and a pixel less.
    const qreal h = DayOffScreen::layout(d, QSizeF(2560, 1440)).main.box.height();
    QList<QSizeF> sizes{QSizeF(1024, 640), QSizeF(900, 560), QSizeF(1280, h + 16), QSizeF(1280, h + 15)};
    for (const QSize s : kCommon) sizes.prepend(QSizeF(s));
    for (const QSizeF size : sizes) {
        SCOPED_TRACE(at(size));
        const DayOffScreen::Layout off = DayOffScreen::layout(d, size);
        const EveningScreen::Layout eve = EveningScreen::layout(e, size);
        for (const auto *l : {&off.buttons, &eve.buttons})
            for (const PaintedButton &b : *l) EXPECT_TRUE(whole(b.rect, size)) << b.name.toStdString();
        EXPECT_EQ(off.buttons.size(), 3);
        EXPECT_TRUE(whole(QRectF(off.hold), size));
        EXPECT_TRUE(whole(QRectF(eve.hold), size));
        // Centred with 8 to spare while it fits; past that its foot stays 8 above the edge
        // and the medallion at the top is what leaves the screen. The ways out's row is
        // centred on the column.
        for (const auto &[column, m] : {std::pair{&off.column, &off.main}, std::pair{&eve.column, &eve.main}}) {
            // The medallion at the column's top in its middle, the kicker 22 under its badge.
            const qreal badge = column->medallionSize * 1.45;
            EXPECT_EQ(m->medal, QPointF(m->box.center().x(), m->box.top() + badge / 2));
            EXPECT_NEAR(m->kicker.at.y(), m->box.top() + badge + 22, 0.01);
            // The texts span the column, one under the other, 6 apart.
            EXPECT_EQ(m->kicker.at.x(), m->box.left());
            EXPECT_EQ(m->headline.at, QPointF(m->box.left(), m->kicker.at.y() + m->kicker.block.height + 6));
            EXPECT_EQ(m->body.at, QPointF(m->box.left(), m->headline.at.y() + m->headline.block.height + 6));
            EXPECT_NEAR((m->buttons.first().left() + m->buttons.last().right()) / 2, m->box.center().x(), 0.01);
            // The row is as tall as its tallest button, 22 under the ideas card and 22 over the hold.
            qreal rowTop = m->buttons.first().top(), rowFoot = m->buttons.first().bottom();
            for (const QRectF &b : m->buttons) rowTop = qMin(rowTop, b.top()), rowFoot = qMax(rowFoot, b.bottom());
            EXPECT_NEAR(rowTop - (m->cardAt.y() + m->card.size.height()), 22, 0.01);
            EXPECT_NEAR(m->hold.top() - rowFoot, 22, 0.01);
            if (m->box.height() <= size.height() - 16)
                EXPECT_NEAR(m->box.center().y(), size.height() / 2, 0.01);
            else
                EXPECT_NEAR(m->box.bottom(), size.height() - 8, 0.01);
        }
        EXPECT_EQ(off.main.box.top() >= 8, size.height() >= h + 16);
        // Side by side: the brief never reaches into the main column, nor past the padding.
        if (!eve.briefCard.isEmpty()) {
            const QRect card = eve.briefCard.marginsRemoved(BriefingView::shadowMargins());
            EXPECT_GE(card.left(), eve.main.box.right() + 43);
            EXPECT_LE(card.right(), size.width() - 40);
            EXPECT_LE(card.width(), 600);
            EXPECT_TRUE(whole(eve.picker, size));
            EXPECT_LE(eve.picker.bottom(), card.top());  // the edition picker stands above the card
        }
    }
}

TEST(DayEndLayout, TheEveningsMainColumnGivesUpWidthFirstThenTheBriefSideLeavesUnder320) {
    EveningScreen::Facts e;
    e.side = EveningScreen::Side::morningOnly;
    e.ideas = fourIdeas();
    e.breakMin = 25;
    const qreal natural = EveningScreen::layout(e, QSizeF(2560, 1440)).main.box.width();
    const qreal least = EveningScreen::column(e).minimumWidth();
    ASSERT_LT(least, natural);
    // The widths beside the column and the gaps (two paddings of 40 and a gap of 44).
    const qreal sides = 2 * 40 + 44;
    const struct {
        qreal width;
        qreal main;
        int brief;  // 0: no brief side
    } cases[] = {
        {sides + natural + 700, natural, 600},
        {sides + natural + 600, natural, 600},
        {sides + natural + 599, natural - 1, 600},  // the main column gives up width first...
        {sides + least + 600, least, 600},          // ...down to what keeps its ways out whole
        {sides + least + 599, least, 599},          // then the brief side...
        {sides + least + 320, least, 320},          // ...down to 320
        {sides + least + 319, natural, 0},          // under that it leaves the column alone
        {1280, 1280 - sides - 600, 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.width);
        const EveningScreen::Layout l = EveningScreen::layout(e, QSizeF(c.width, 900));
        EXPECT_NEAR(l.main.box.width(), c.main, 1e-6);
        EXPECT_EQ(l.briefCard.isEmpty() ? 0 : l.briefCard.marginsRemoved(BriefingView::shadowMargins()).width(),
                  c.brief);
    }
    // The brief card as tall as the screen allows under the picker, up to 680.
    e.side = EveningScreen::Side::editions;
    e.tab = 1;
    for (const qreal h : {800.0, 1440.0}) {
        const EveningScreen::Layout l = EveningScreen::layout(e, QSizeF(1600, h));
        EXPECT_EQ(l.briefCard.marginsRemoved(BriefingView::shadowMargins()).height(),
                  qRound(qMin<qreal>(680, h - 2 * 40 - (l.picker.height() + 12))))
            << h;
        EXPECT_EQ(l.tab, 1);  // the segment drawn chosen
    }
    // No brief: the column stands alone in the middle, without a picker.
    e.side = EveningScreen::Side::none;
    const EveningScreen::Layout alone = EveningScreen::layout(e, QSizeF(1280, 800));
    EXPECT_TRUE(alone.briefCard.isEmpty());
    EXPECT_TRUE(alone.picker.isEmpty());
    EXPECT_NEAR(alone.main.box.center().x(), 640, 0.5);
    EXPECT_EQ(alone.buttons.size(), 2);
}

// The column is as wide as its widest part (the ideas card, the headline, the body line),
// up to the width it is given.
TEST(DayEndLayout, TheColumnIsAsWideAsItsWidestPartUpToItsLimit) {
    const QString shortText = QStringLiteral("Done.");
    const QString headline = QStringLiteral("Close the laptop, the evening is yours and theirs");
    const QString body = headline + QStringLiteral(", and tomorrow is another day");
    const qreal card = DayEndColumn().card.layout(2000).size.width();
    const qreal headlineW = WFText::measure(headline, WFFont::rounded(46, WFFont::Black)).width;
    const qreal bodyW = WFText::measure(body, WFFont::rounded(18)).width;
    ASSERT_GT(headlineW, card);
    ASSERT_GT(bodyW, card);
    ASSERT_NE(headlineW, bodyW);
    const struct {
        QString headline, body;
        qreal limit, width;
    } cases[] = {
        {shortText, shortText, 2000, card},
        {headline, shortText, 2000, headlineW},
        {shortText, body, 2000, bodyW},
        {headline, shortText, headlineW, headlineW},
        {headline, shortText, headlineW - 1, headlineW - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.headline.size() << " " << c.body.size() << " in " << c.limit);
        DayEndColumn col;
        col.headline = c.headline;
        col.body = c.body;
        EXPECT_EQ(col.naturalWidth(c.limit), c.width);
    }
}
