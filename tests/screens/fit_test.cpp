// On the small laptop screens the ways out of the landed card stay whole on screen,
// however long the activity's name and how text are. (The countdown's and the check-in's
// are held by the layout tables of ways_out_test.cpp.) A long emoji sequence stays on the
// card's badge.
#include "screens/spin_view.h"
#include "tests/screens/long_texts.h"
#include "tests/screens/screen_fixture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
using LongTexts::kLongHow;
using LongTexts::kLongName;

const QSize kSizes[] = {{1280, 800}, {1366, 768}};

Catalog longCatalog() {
    Catalog c;
    c.categories = {{"home", {3, 5}}};
    Activity a = activity("kitchen", "home", 3.0, QStringList{"clean"});
    a.name = kLongName;
    a.how = kLongHow;
    c.activities = {a};
    return c;
}

struct LongDay {
    ScreenFixture f{longCatalog()};
    LongDay() {
        f.b().setAct(f.b().findActivity("kitchen"));
        f.b().setHouseLive({{"Sam", "Kitchen"}});
        f.b().setDingNote(QStringLiteral("\u231a Your phone dings when it's over."));
        DailyTodo focus;
        focus.title = QStringLiteral("Draft the quarterly summary for the whole team before the review");
        focus.createdAt = f.clock.now();
        f.b().setTodos({focus});
    }
};

void expectInside(const QWidget &view, const HitRegions &regions, const QStringList &names) {
    for (const QString &name : names) {
        const auto r = regions.rect(name);
        ASSERT_TRUE(r.has_value()) << name.toStdString();
        EXPECT_TRUE(QRectF(view.rect()).contains(*r))
            << name.toStdString() << " at y " << r->top() << "…" << r->bottom() << " of " << view.height();
    }
}
}  // namespace

TEST(WaysOutOnSmallScreens, LandedCard) {
    for (bool anchored : {false, true}) {
        for (const QSize size : kSizes) {
            SCOPED_TRACE(QStringLiteral("%1x%2%3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(anchored ? " anchored" : "")
                             .toStdString());
            LongDay d;
            d.f.b().setStage(Stage::choosing);
            d.f.b().setReel(d.f.b().catalog().activities);
            d.f.b().setSpinning(false);
            d.f.b().setAnchored(anchored);
            d.f.b().setRerolls(2);
            d.f.b().setLandedAt(d.f.clock.now().addSecs(-30));
            SpinView view(d.f.b(), *d.f.app, d.f.clock, {});
            view.resize(size);
            QImage img(size, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            view.render(p, img.size(), d.f.clock.now());
            expectInside(view, view.regions(), {"start", "reroll", "alreadyDone", "snooze", "pickMyself"});
        }
    }
}

namespace {
// The landed card of an activity with this emoji, drawn at 1728 × 1117; and where its badge is.
std::pair<QImage, QRectF> landedCard(const QString &emoji) {
    Catalog c;
    c.categories = {{"home", {3, 5}}};
    Activity a = activity("kitchen", "home", 3.0, QStringList{"clean"});
    a.emoji = emoji;
    c.activities = {a};
    ScreenFixture f{c};
    f.b().setStage(Stage::choosing);
    f.b().setReel(f.b().catalog().activities);
    f.b().setSpinning(false);
    f.b().setAct(f.b().findActivity("kitchen"));
    f.b().setLandedAt(f.clock.now().addSecs(-30));
    SpinView view(f.b(), *f.app, f.clock, {});
    const QSize size(1728, 1117);
    view.resize(size);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    view.render(p, img.size(), f.clock.now());
    return {img, view.layout().card ? view.layout().card->badge : QRectF()};
}
}  // namespace

// A long cluster the emoji font draws as several glyphs (a kiss with two skin tones) stays
// on the landed card's badge, as a single emoji does.
TEST(LongEmoji, StaysOnTheLandedCardsBadge) {
    const auto [kiss, badge] = landedCard(
        QString::fromUcs4(U"\U0001F469\U0001F3FB\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\U0001F3FC"));
    const auto [leaf, same] = landedCard(QString::fromUcs4(U"\U0001F33F"));
    ASSERT_FALSE(badge.isEmpty());
    ASSERT_EQ(badge, same);
    // Where the two cards differ clearly (the glow around the emoji differs faintly further out).
    QRect changed;
    for (int y = 0; y < kiss.height(); ++y)
        for (int x = 0; x < kiss.width(); ++x) {
            const QRgb k = kiss.pixel(x, y), l = leaf.pixel(x, y);
            if (qAbs(qRed(k) - qRed(l)) + qAbs(qGreen(k) - qGreen(l)) + qAbs(qBlue(k) - qBlue(l)) > 24)
                changed |= QRect(x, y, 1, 1);
        }
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(badge.toAlignedRect().contains(changed)) << "changed " << changed.x() << "…" << changed.right()
                                                         << " on a badge at " << badge.left() << "…" << badge.right();
}
