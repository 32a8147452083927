// Tonight's ideas card: the rows it is given, the badge it is told to show.
#include "screens/radar_missions_card.h"
#include "kit/fonts.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
RadarMission idea(const QString &id, const QString &title, std::optional<QString> detail = std::nullopt) {
    return RadarMission{QStringLiteral("🌿"), title, std::move(detail), id};
}
}  // namespace

TEST(RadarMissionsCard, AnEmptyListIsTheHeaderAloneWithTheBadgeOnlyWhenLive) {
    const RadarMissionsCard quiet({}, false), live({}, true);
    const auto q = quiet.layout(900), l = live.layout(900);
    EXPECT_TRUE(q.rows.isEmpty());
    EXPECT_TRUE(q.badge.isEmpty());
    EXPECT_FALSE(l.badge.isEmpty());
    EXPECT_EQ(q.size.width(), RadarMissionsCard::maxWidth);  // never wider than 580
    EXPECT_LT(q.size.height(), 80);
    // The badge sits at the header's trailing end, inside the padding.
    EXPECT_NEAR(l.badge.right(), l.size.width() - 20, 0.5);
    // The header's text and the badge stand inside the padding at the top too.
    EXPECT_GE(q.headerAt.y(), 20);
    EXPECT_GE(l.headerAt.y(), 20);
    EXPECT_GE(l.badge.top(), 20);
    // The compass symbol leads the header, on the badge's middle.
    EXPECT_GT(l.symbol.x(), 20);
    EXPECT_LT(l.symbol.x(), l.headerAt.x());
    EXPECT_NEAR(l.symbol.y(), l.badge.center().y(), 0.01);
    // It depends only on the flag, not on the ideas.
    EXPECT_FALSE(RadarMissionsCard({idea("a", "Walk")}, true).layout(900).badge.isEmpty());
}

TEST(RadarMissionsCard, RowsKeepTheirOrderAndAnEmptyDetailIsNoDetail) {
    const QString longDetail =
        QString("Pack a thermos, find the bench by the river and stay until the light goes. ").repeated(6);
    const QString longTitle = QString("Cook something slow with whoever is home tonight ").repeated(4);
    const RadarMissionsCard card({idea("a", "Walk"), idea("b", "Walk", QString()), idea("c", "Walk", "Ten minutes"),
                                  idea("d", "Walk", longDetail), idea("e", longTitle)},
                                 false);
    const auto l = card.layout(580);
    ASSERT_EQ(l.rows.size(), 5);
    for (int i = 1; i < l.rows.size(); ++i) EXPECT_GT(l.rows[i].rect.top(), l.rows[i - 1].rect.bottom());
    EXPECT_FALSE(l.rows[0].detail.has_value());
    EXPECT_FALSE(l.rows[1].detail.has_value());
    EXPECT_EQ(l.rows[0].rect.height(), l.rows[1].rect.height());
    ASSERT_TRUE(l.rows[2].detail.has_value());
    EXPECT_GT(l.rows[2].rect.height(), l.rows[0].rect.height());
    EXPECT_EQ(l.rows[2].title.lines, 1);  // short texts keep one line each
    EXPECT_EQ(l.rows[2].detail->lines, 1);
    // A long detail is cut after two lines; a long title wraps without a limit.
    ASSERT_TRUE(l.rows[3].detail.has_value());
    EXPECT_EQ(l.rows[3].detail->lines, 2);
    EXPECT_TRUE(l.rows[3].detail->cut);
    EXPECT_GE(l.rows[4].title.lines, 3);
    EXPECT_FALSE(l.rows[4].title.cut);
    EXPECT_NEAR(l.size.height(), l.rows.last().rect.bottom() + 20, 0.01);
    for (const auto &r : l.rows) {  // each row holds its emoji's box and its text
        EXPECT_TRUE(r.rect.contains(r.emojiBox));
        EXPECT_EQ(r.emojiFont, WFFont::emojiText(QStringLiteral("🌿"), 19));  // one glyph: not shrunk
        if (r.detail) {
            EXPECT_EQ(r.detailAt, QPointF(r.titleAt.x(), r.titleAt.y() + r.title.height + 2));
        }
        EXPECT_GE(r.titleAt.y(), r.rect.top());
        EXPECT_EQ(r.titleAt.x() + r.textWidth, r.rect.right() - 10);  // the texts stop 10 short of the row's edge
        EXPECT_LE(r.titleAt.y() + r.title.height + (r.detail ? 2 + r.detail->height : 0), r.rect.bottom());
    }

    // It paints within its size.
    QImage img(l.size.toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    card.paint(p, QPointF(0, 0), l);
}

TEST(RadarMissionsCard, ANarrowPlaceGetsANarrowerCard) {
    const RadarMissionsCard card({idea("a", "Walk", "Ten minutes")}, true);
    EXPECT_EQ(card.layout(400).size.width(), 400);
    EXPECT_EQ(card.layout(2000).size.width(), 580);
}
