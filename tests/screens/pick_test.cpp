// The manual picker: which activities it lists, its chips and filter, and a tap.
#include "screens/overlay_view.h"
#include "screens/pick_grid.h"
#include "tests/screens/screen_fixture.h"

#include <QTest>
#include <QWheelEvent>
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
    OverlayView overlay(f.b(), *f.app, f.clock, true);
    PickGrid grid(f.b(), *f.app, overlay);
    EXPECT_EQ(ids(grid.activities()), (QStringList{"call", "off", "walk", "tea", "bike"}));
    EXPECT_EQ(grid.chips(), (QStringList{"all", "outdoors", "quiet", "rest", "social"}));
    overlay.selectedPickCategory = "outdoors";
    EXPECT_EQ(ids(grid.filtered()), (QStringList{"walk", "bike"}));
    overlay.selectedPickCategory = "gone";
    EXPECT_TRUE(grid.filtered().isEmpty());
}

TEST(PickGrid, ChipsFilterAndATileStartsThatBreak) {
    ScreenFixture f(pickCatalog());
    f.b().setStage(Stage::choosing);
    f.b().setAnchored(true);
    OverlayView overlay(f.b(), *f.app, f.clock, true);
    overlay.resize(1400, 900);
    auto *grid = dynamic_cast<PickGrid *>(overlay.current());
    ASSERT_NE(grid, nullptr);
    auto click = [&](const QString &region) {
        grid->grab();
        const auto r = grid->regions().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(grid, Qt::LeftButton, {}, r->center().toPoint());
    };
    click("chip:rest");
    EXPECT_EQ(overlay.selectedPickCategory, QStringLiteral("rest"));
    grid->grab();
    EXPECT_FALSE(grid->regions().rect("tile:walk").has_value());
    click("tile:tea");
    EXPECT_FALSE(overlay.picking());
    EXPECT_EQ(f.b().act()->id, QStringLiteral("tea"));
    EXPECT_FALSE(f.b().anchored());
    EXPECT_EQ(f.app->calls, QStringList{"goBreak"});
    overlay.setPicking(true);
    click("back");
    EXPECT_FALSE(overlay.picking());
    EXPECT_EQ(overlay.selectedPickCategory, QStringLiteral("rest"));  // kept while the overlay lives
}

TEST(PickGrid, TheGridScrollsNoFurtherThanItsLastRowAndAChipTakesItBackToTheTop) {
    Catalog c;
    for (int i = 0; i < 21; ++i)  // seven rows of three: 100 px more than the grid shows
        c.activities << activity(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), i % 2 ? "rest" : "outdoors");
    ScreenFixture f(c);
    f.b().setStage(Stage::choosing);
    OverlayView overlay(f.b(), *f.app, f.clock, true);
    overlay.resize(1400, 900);
    auto *grid = dynamic_cast<PickGrid *>(overlay.current());
    ASSERT_NE(grid, nullptr);
    auto tile = [&](const char *id) {
        grid->grab();
        return grid->regions().rect(QStringLiteral("tile:") + id).value_or(QRectF());
    };
    auto click = [&](const QString &region) {
        grid->grab();
        const auto r = grid->regions().rect(region);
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
    OverlayView overlay(f.b(), *f.app, f.clock, true);
    overlay.resize(1400, 900);
    auto *grid = dynamic_cast<PickGrid *>(overlay.current());
    ASSERT_NE(grid, nullptr);
    const QImage img = grid->grab().toImage();
    const auto tile = grid->regions().rect("tile:tea");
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
}
