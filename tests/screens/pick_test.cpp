// The manual picker: which activities it lists, its chips and filter, and a tap.
#include "screens/overlay_view.h"
#include "screens/pick_grid.h"
#include "tests/screens/screen_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
QStringList ids(const QList<Activity> &list) {
    QStringList out;
    for (const Activity &a : list) out << a.id;
    return out;
}
Catalog pickCatalog() {
    Catalog c;
    Activity off = activity("off", "quiet");
    off.off = true;
    Activity late = activity("late", "night");
    late.afterDay = true;
    c.activities = {activity("walk", "outdoors"), off, activity("tea", "rest"), late, activity("bike", "outdoors")};
    return c;
}
}  // namespace

TEST(PickGrid, ListsExtraActivitiesFirstAndLeavesOutOffAndAfterDay) {
    ScreenFixture f(pickCatalog());
    f.b().setInjectedActivities({activity("tea", "rest"), activity("call", "social"), activity("off", "quiet")});
    OverlayView overlay(f.b(), *f.app, f.clock, f.opener, true);
    PickGrid grid(f.b(), *f.app, {});
    EXPECT_EQ(ids(grid.activities()), (QStringList{"call", "off", "walk", "tea", "bike"}));
    EXPECT_EQ(grid.chips(), (QStringList{"all", "outdoors", "quiet", "rest", "social"}));
    QStringList labels;
    for (const PickGrid::Chip &c : PickGrid::layout(grid.facts(), QSizeF(1400, 900)).chips) labels << c.label.lines.join(' ');
    EXPECT_EQ(labels, (QStringList{"All (5)", "Outdoors", "Quiet", "Rest", "Social"}));
    EXPECT_EQ(ids(grid.filtered()), ids(grid.activities()));  // the "all" chip lists every one
    grid.setCategory("outdoors");
    EXPECT_EQ(ids(grid.filtered()), (QStringList{"walk", "bike"}));
    grid.setCategory("gone");
    EXPECT_TRUE(grid.filtered().isEmpty());
}

// The header's kicker and title stand 22 above the chips, the way back centred beside them.
TEST(PickGrid, TheHeaderStandsOverTheChipsWithTheWayBackBesideIt) {
    ScreenFixture f(pickCatalog());
    PickGrid grid(f.b(), *f.app, {});
    const PickGrid::Layout l = PickGrid::layout(grid.facts(), QSizeF(1400, 900));
    EXPECT_EQ(l.kicker.lines, QStringList{"CHOOSE YOUR BREAK"});
    const qreal textTop = l.kickerAt.y(), textFoot = l.titleAt.y() + l.title.block.height;
    EXPECT_NEAR(l.chipRow.top() - textFoot, 22, 0.01);
    EXPECT_NEAR(l.back.center().y(), (textTop + textFoot) / 2, 0.01);
    EXPECT_NEAR(l.titleAt.x() + l.titleWidth, l.back.left() - 8, 0.01);  // the title stops 8 short of it
    EXPECT_EQ(PickGrid::buttonsFor(l, 0, 0).first().accessibleName, "Back to Wheel");
    // From the header's top to the grid's foot the picker stands centred in the height,
    // but never nearer the top than 36.
    const auto top = [](const PickGrid::Layout &l) { return qMin(l.kickerAt.y(), l.back.top()); };
    EXPECT_NEAR((top(l) + l.grid.bottom()) / 2, 450, 0.01);
    const PickGrid::Layout tall = PickGrid::layout(grid.facts(), QSizeF(1400, 1400));
    EXPECT_NEAR((top(tall) + tall.grid.bottom()) / 2, 700, 0.01);
    EXPECT_NEAR(top(PickGrid::layout(grid.facts(), QSizeF(1280, 720))), 36, 0.01);
    // Chips wider than their row scroll as far as the last one's right edge; narrower, not at all.
    EXPECT_EQ(l.chipMax, 0);
    Catalog many;
    for (int i = 0; i < 16; ++i)
        many.activities << activity(QStringLiteral("a%1").arg(i), QStringLiteral("category-%1").arg(i));
    ScreenFixture wide(many);
    const PickGrid::Layout row = PickGrid::layout(PickGrid(wide.b(), *wide.app, {}).facts(), QSizeF(1400, 900));
    ASSERT_GT(row.chips.last().rect.right(), row.chipRow.right());
    EXPECT_EQ(row.chipMax, row.chips.last().rect.right() - row.chipRow.right());
}

// The chosen chip stands out; each chip and tile carries its category's tint, and a tile
// its activity's name and how text.
TEST(PickGrid, TheChosenChipAndEachTilesOwnLook) {
    ScreenFixture f(pickCatalog());
    PickGrid grid(f.b(), *f.app, {});
    PickGrid::Facts facts = grid.facts();
    for (const QString &category : {QStringLiteral("all"), QStringLiteral("rest")}) {
        SCOPED_TRACE(category.toStdString());
        facts.category = category;
        const PickGrid::Layout l = PickGrid::layout(facts, QSizeF(1400, 900));
        QStringList chosen;
        for (const PickGrid::Chip &c : l.chips) {
            if (c.selected) chosen << c.key;
            EXPECT_EQ(c.tint, facts.tints.value(c.key)) << c.key.toStdString();
            // Every chip but "All" leads with its tint's dot; the label follows it, centred in the height.
            EXPECT_EQ(c.dot, c.key != "all") << c.key.toStdString();
            EXPECT_EQ(c.textAt, QPointF(c.rect.left() + 14 + (c.dot ? 13 : 0),
                                        c.rect.center().y() - c.label.block.height / 2))
                << c.key.toStdString();
        }
        EXPECT_EQ(chosen, QStringList{category});
        ASSERT_FALSE(l.tiles.isEmpty());
        for (const PickGrid::Tile &t : l.tiles) {
            const auto a = std::find_if(facts.all.begin(), facts.all.end(), [&](const Activity &a) { return a.id == t.id; });
            ASSERT_NE(a, facts.all.end()) << t.id.toStdString();
            EXPECT_TRUE(t.tint.isValid()) << t.id.toStdString();
            EXPECT_EQ(t.tint, facts.tints.value(a->category)) << t.id.toStdString();
            EXPECT_EQ(t.emoji, a->emoji);
            EXPECT_EQ(t.name.lines, QStringList{a->name});
            EXPECT_EQ(t.how.lines, QStringList{a->how});
        }
    }
}

TEST(PickGrid, ChipsFilterAndATileStartsThatBreak) {
    ScreenFixture f(pickCatalog());
    f.b().setStage(Stage::choosing);
    f.b().setAnchored(true);
    OverlayView overlay(f.b(), *f.app, f.clock, f.opener, true);
    overlay.resize(1400, 900);
    auto *grid = dynamic_cast<PickGrid *>(overlay.current());
    ASSERT_NE(grid, nullptr);
    auto click = [&](const QString &region) {
        grid->grab();
        const auto r = grid->buttons().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(grid, Qt::LeftButton, {}, r->center().toPoint());
    };
    click("chip:rest");
    EXPECT_EQ(overlay.selectedPickCategory(), QStringLiteral("rest"));
    grid->grab();
    EXPECT_FALSE(grid->buttons().rect("tile:walk").has_value());
    click("tile:tea");
    EXPECT_FALSE(overlay.picking());
    EXPECT_EQ(f.b().act()->id, QStringLiteral("tea"));
    EXPECT_FALSE(f.b().anchored());
    EXPECT_EQ(f.app->calls, QStringList{"goBreak"});
    overlay.setPicking(true);
    click("back");
    EXPECT_FALSE(overlay.picking());
    EXPECT_EQ(overlay.selectedPickCategory(), QStringLiteral("rest"));  // kept while the overlay lives
}

TEST(PickGrid, TheGridScrollsNoFurtherThanItsLastRowAndAChipTakesItBackToTheTop) {
    Catalog c;
    for (int i = 0; i < 21; ++i)  // seven rows of three: 100 px more than the grid shows
        c.activities << activity(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), i % 2 ? "rest" : "outdoors");
    ScreenFixture f(c);
    f.b().setStage(Stage::choosing);
    OverlayView overlay(f.b(), *f.app, f.clock, f.opener, true);
    overlay.resize(1400, 900);
    auto *grid = dynamic_cast<PickGrid *>(overlay.current());
    ASSERT_NE(grid, nullptr);
    auto tile = [&](const char *id) {
        grid->grab();
        return grid->buttons().rect(QStringLiteral("tile:") + id).value_or(QRectF());
    };
    auto click = [&](const QString &region) {
        grid->grab();
        const auto r = grid->buttons().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(grid, Qt::LeftButton, {}, r->center().toPoint());
    };
    const QRectF before = tile("a09");
    ASSERT_FALSE(before.isEmpty());
    for (int i = 0; i < 2; ++i) {
        QWheelEvent up(before.center(), grid->mapToGlobal(before.center()), QPoint(0, -120), QPoint(0, -240),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid, &up);
    }
    EXPECT_EQ(tile("a09"), before.translated(0, -100));
    click("chip:all");  // even the chip already chosen
    EXPECT_EQ(tile("a09"), before);
}

TEST(PickGrid, ATileCentresItsContentInItsHeight) {
    ScreenFixture f(pickCatalog());
    f.b().setStage(Stage::choosing);
    OverlayView overlay(f.b(), *f.app, f.clock, f.opener, true);
    overlay.resize(1400, 900);
    auto *grid = dynamic_cast<PickGrid *>(overlay.current());
    ASSERT_NE(grid, nullptr);
    const QImage img = grid->grab().toImage();
    const auto tile = grid->buttons().rect("tile:tea");
    ASSERT_TRUE(tile.has_value());
    // The glyph's backing square starts 14 in from the tile's left edge: the rows where a
    // column just inside it differs from the bare tile (clear of the tile's rounded
    // corners) are the glyph's rows.
    const int gx = qRound(tile->left()) + 14 + 4, bareX = qRound(tile->left()) + 6;
    int first = -1, last = -1;
    for (int y = qRound(tile->top()) + 6; y < qRound(tile->bottom()) - 6; ++y) {
        if (img.pixel(gx, y) == img.pixel(bareX, y)) continue;
        if (first < 0) first = y;
        last = y;
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last + 1) / 2.0, tile->center().y(), 1.0)
        << first << ".." << last << " in " << tile->top() << ".." << tile->bottom();
    EXPECT_GE(last - first, 40);  // the whole glyph, not a sliver of it
    // The name beside the glyph, 13 to its right and level with its top; the how under it.
    for (const PickGrid::Tile &t : grid->currentLayout().tiles) {
        EXPECT_EQ(t.nameAt, QPointF(t.glyph.right() + 13, t.glyph.top())) << t.id.toStdString();
        EXPECT_EQ(t.howAt, QPointF(t.nameAt.x(), t.nameAt.y() + t.name.block.height + 4)) << t.id.toStdString();
        EXPECT_EQ(t.nameAt.x() + t.textWidth, t.rect.width() - 14) << t.id.toStdString();  // 14 clear of the right edge
    }
}

// From the keyboard: the way back, the chips, then every tile, scrolling each into view.
TEST(PickGrid, TheKeyboardReachesEveryTileAndScrollsItIntoView) {
    Catalog c;
    for (int i = 0; i < 21; ++i)  // seven rows: the last one starts below the grid
        c.activities << activity(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), i % 2 ? "rest" : "outdoors");
    ScreenFixture f(c);
    f.b().setStage(Stage::choosing);
    OverlayView overlay(f.b(), *f.app, f.clock, f.opener, true);
    overlay.resize(1400, 900);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));
    auto *grid = dynamic_cast<PickGrid *>(overlay.current());
    ASSERT_NE(grid, nullptr);
    ASSERT_FALSE(grid->buttons().rect("tile:a20").has_value());  // out of sight at first
    QStringList walk;
    for (int i = 0; i < 25; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walk << grid->buttons().focused();
        if (walk.last().startsWith("tile:")) {
            const QRectF tile = grid->buttons().rect(walk.last()).value_or(QRectF());
            EXPECT_EQ(tile.height(), 84) << walk.last().toStdString();  // whole, not cut by the grid's edge
        }
    }
    QStringList tiles;
    for (int i = 0; i < 21; ++i) tiles << QStringLiteral("tile:a%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(walk, QStringList({"back", "chip:all", "chip:outdoors", "chip:rest"}) + tiles);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.b().act()->id, QStringLiteral("a20"));
    EXPECT_EQ(f.app->calls, QStringList{"goBreak"});
}
