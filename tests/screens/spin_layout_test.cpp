// The wheel's layout without pixels: the landed card's ways out stay whole on screen at
// every size, its places follow the model and the view's size (never a paint), and the
// strip's tile images are dropped once the wheel has landed.
#include "kit/fonts.h"
#include "kit/text.h"
#include "screens/spin_view.h"
#include "tests/screens/screen_fixture.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QString kLongName = QStringLiteral(
    "Deep clean the whole kitchen with the oven, the fridge shelves, the pantry and the cupboards under the sink");
QString longHow() {
    QString how;
    for (int i = 0; i < 12; ++i)
        how += QStringLiteral("Take everything out of the fridge, wipe each shelf and put back only what you eat. ");
    return how;
}

SpinView::CardFacts facts(const QString &name, const QString &how, SpinView::Tier tier) {
    SpinView::CardFacts f;
    f.act = activity("kitchen", "home", 3.0, QStringList{"clean"});
    f.act.name = name;
    f.act.how = how;
    f.tier = tier;
    f.colour = f.catColour = QColor(Qt::cyan);
    f.standing = QStringLiteral("HOME \u00b7 this makes 1 of 3 today");
    f.rerolls = 2;
    return f;
}

QStringList hitNames(const SpinView::CardLayout &c) {
    QStringList out;
    for (const SpinView::Hit &h : c.hits) out << h.name;
    return out;
}
}  // namespace

// Every button and the pick link whole inside the area, the pieces one under the other,
// and when the card is too tall the how text gives up lines (or its place) first.
TEST(SpinLayout, WaysOutStayWholeOnScreenAndTheHowTextGivesWayFirst) {
    const QSize sizes[] = {{1280, 800}, {1366, 768}, {1728, 1117}, {2560, 1440}, {1600, 999}, {1600, 1000}};
    const SpinView::Tier tiers[] = {SpinView::Tier::usual, SpinView::Tier::anchor};
    for (const QSize size : sizes)
        for (const SpinView::Tier tier : tiers)
            for (const bool longText : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1x%2 %3 %4")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(tier == SpinView::Tier::anchor ? "anchored" : "usual")
                                 .arg(longText ? "long" : "short")
                                 .toStdString());
                const auto f = facts(longText ? kLongName : QStringLiteral("Kitchen"),
                                     longText ? longHow() : QStringLiteral("Counters, sink, floor."), tier);
                const SpinView::CardLayout c = SpinView::layoutCard(f, QSizeF(size));
                EXPECT_EQ(hitNames(c), (QStringList{"start", "reroll", "alreadyDone", "snooze", "pickMyself"}));
                for (const SpinView::Hit &h : c.hits)
                    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(h.rect)) << h.name.toStdString();
                EXPECT_EQ(c.banner.isEmpty(), tier == SpinView::Tier::usual);
                EXPECT_LE(c.badge.bottom(), c.nameRect.top());
                if (!c.banner.isEmpty()) {
                    EXPECT_LE(c.bannerRect.bottom(), c.nameRect.top());
                }
                const double chipTop = c.chipRect.top();
                if (c.howLines >= 0) {
                    EXPECT_LE(c.nameRect.bottom(), c.howRect.top());
                    EXPECT_LE(c.howRect.bottom(), chipTop);
                }
                if (c.howLines > 0) {  // cut: its box holds the lines it keeps, no more
                    EXPECT_NEAR(c.howRect.height(),
                                WFText::measure(c.how, c.howFont, c.howRect.width(), c.howLines).height, 0.01);
                }
                EXPECT_GE(c.badge.top(), 0) << "the card's top stays on screen too";
                EXPECT_LE(c.nameRect.bottom(), chipTop);
                EXPECT_LE(c.chipRect.bottom(), c.hits.first().rect.top());
                EXPECT_NEAR((c.buttons.first().rect.left() + c.buttons.last().rect.right()) / 2, size.width() / 2.0,
                            0.01);  // the buttons' row is centred
                if (!longText) {
                    EXPECT_EQ(c.howLines, 0) << "a short how text keeps all its lines";
                }
            }
    // Where the card has room for all of it, the long how text is cut nowhere.
    EXPECT_EQ(SpinView::layoutCard(facts(kLongName, longHow(), SpinView::Tier::usual), QSizeF(2560, 1440)).howLines,
              0);
    EXPECT_NE(SpinView::layoutCard(facts(kLongName, longHow(), SpinView::Tier::usual), QSizeF(1366, 768)).howLines,
              0);
    // Shorter, it keeps a single line before it gives up its place.
    bool oneLine = false;
    const auto longCard = facts(kLongName, longHow(), SpinView::Tier::usual);
    for (int h = 300; h > 20 && !oneLine; --h) oneLine = SpinView::layoutCard(longCard, QSizeF(1366, h)).howLines == 1;
    EXPECT_TRUE(oneLine);
    // Where it fits, the card stands centred, from the badge's top to the pick link's foot.
    const SpinView::CardLayout roomy = SpinView::layoutCard(
        facts(QStringLiteral("Kitchen"), QStringLiteral("Counters, sink, floor."), SpinView::Tier::anchor),
        QSizeF(2560, 1440));
    EXPECT_NEAR((roomy.badge.top() + roomy.pickRect.bottom()) / 2, 720, 0.5);
}

// Each text of the landed card is set in its own face, scaled with the screen's height up
// to 1000 (the pick link's is not), and its place holds it as measured in that face; the
// card keeps the tier's colour and the category's apart, and its banner names the tier.
TEST(SpinLayout, EachTextOfTheCardHasItsFaceAndAPlaceThatHoldsIt) {
    for (const QSizeF size : {QSizeF(1280, 800), QSizeF(2560, 1440)}) {
        SCOPED_TRACE(size.height());
        const double k = qMin(size.height() / 1000.0, 1.0);
        SpinView::CardFacts f =
            facts(QStringLiteral("Kitchen"), QStringLiteral("Counters, sink, floor."), SpinView::Tier::anchor);
        f.colour = QColor(Qt::yellow);  // the tier's colour, apart from the category's
        const SpinView::CardLayout c = SpinView::layoutCard(f, size);
        EXPECT_EQ(c.colour, QColor(Qt::yellow));
        EXPECT_EQ(c.catColour, QColor(Qt::cyan));
        EXPECT_EQ(c.name, QStringLiteral("Kitchen"));
        EXPECT_EQ(c.how, QStringLiteral("Counters, sink, floor."));
        const struct {
            const char *text;
            QFont font, face;
        } faces[] = {
            {"emoji", c.emojiFont, WFFont::emojiText(f.act.emoji, 132 * k)},
            {"banner", c.bannerFont, WFFont::tracked(WFFont::rounded(15 * k, WFFont::Heavy), 2)},
            {"name", c.nameFont, WFFont::rounded(66 * k, WFFont::Black)},  // short: not shrunk
            {"how", c.howFont, WFFont::rounded(26 * k)},
            {"chip", c.chipFont, WFFont::tracked(WFFont::rounded(16 * k, WFFont::Heavy), 1.5)},
            {"pick", c.pickFont, WFFont::rounded(15.5, WFFont::Semibold)},
        };
        for (const auto &f : faces) EXPECT_EQ(f.font, f.face) << f.text;
        EXPECT_NEAR(c.bannerRect.width(), WFText::measure(c.banner, c.bannerFont).width, 0.01);
        EXPECT_GT(c.nameRect.height(), 0);
        EXPECT_NEAR(c.nameRect.height(), WFText::measure(c.name, c.nameFont, 1100 * k, 2).height, 0.01);
        EXPECT_NEAR(c.chipRect.height(), WFText::measure(c.chip, c.chipFont).height + 16 * k, 0.01);
    }
    // The banner names the tier: none for the usual one.
    const struct {
        SpinView::Tier tier;
        QString banner;
    } tiers[] = {{SpinView::Tier::usual, ""},
                 {SpinView::Tier::anchor, "📌 DAILY ANCHOR · RIGHT ON TIME"},
                 {SpinView::Tier::rare, "✨ RARE ONE · IT DOESN'T COME UP OFTEN"}};
    for (const auto &t : tiers)
        EXPECT_EQ(SpinView::layoutCard(facts("Kitchen", "Counters.", t.tier), QSizeF(1280, 800)).banner, t.banner);
}

// The card's places are laid out from the model's signals and the view's size, so they are
// right before any paint.
TEST(SpinLayout, FollowsTheModelAndTheSizeWithoutAPaint) {
    ScreenFixture f;
    f.b().setStage(Stage::choosing);
    f.b().setRerolls(2);
    SpinView view(f.b(), *f.app, f.clock, {});
    view.resize(1280, 800);
    view.show();
    EXPECT_FALSE(view.layout().card.has_value()) << "nothing landed yet";
    f.b().setAct(f.b().catalog().activities.first());
    ASSERT_TRUE(view.layout().card.has_value());
    EXPECT_TRUE(hitNames(*view.layout().card).contains("reroll"));
    f.b().setRerolls(0);
    EXPECT_FALSE(hitNames(*view.layout().card).contains("reroll"));
    view.resize(1366, 768);
    EXPECT_EQ(view.layout().area, QSizeF(1366, 768));
    EXPECT_EQ(view.layout().card->hits.first().rect,
              SpinView::layoutCard(
                  {*f.b().act(), view.tier(*f.b().act()), view.colour(*f.b().act()), view.colour(*f.b().act()),
                   view.standing(*f.b().act()), 0, false},
                  QSizeF(1366, 768))
                  .hits.first()
                  .rect);
    // The wheel grows with the screen's height up to 1000 and no further.
    EXPECT_NEAR(view.layout().selector.width(), 900 * 0.768, 0.01);
    EXPECT_EQ(view.layout().captionFont, WFFont::rounded(30 * 0.768, WFFont::Heavy));  // the caption over the wheel
    EXPECT_EQ(view.layout().arrowFont, WFFont::system(34 * 0.768));                      // the selector's arrows
    view.resize(2560, 1440);
    EXPECT_EQ(view.layout().selector.width(), 900);
}

// The strip's images are made while it spins and go half a second after the landing, when
// the strip has faded out; a hidden wheel holds none either.
TEST(SpinLayout, TileImagesGoOnceTheWheelHasLanded) {
    ScreenFixture f;
    f.b().setStage(Stage::choosing);
    f.b().setReel(f.b().catalog().activities.mid(0, 6));
    f.b().setReelAnim(Brain::ReelAnim{0, 20, f.clock.now(), 4.0});
    f.b().setSpinning(true);
    SpinView view(f.b(), *f.app, f.clock, {});
    view.resize(1280, 800);
    view.show();
    auto frame = [&] {
        QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        view.render(p, img.size(), f.clock.now());
    };
    frame();
    EXPECT_GT(view.cachedTiles(), 0);

    f.b().setSpinning(false);
    f.b().setAct(f.b().reel()[2]);
    f.b().setLandedAt(f.clock.now());
    f.b().setCelebrating(true);
    f.clock.set(f.clock.now().addMSecs(300));
    frame();  // the strip still fades out
    EXPECT_GT(view.cachedTiles(), 0);
    f.clock.set(f.clock.now().addMSecs(300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.cachedTiles() == 0; })) << "dropped at the next frame";

    // Again while spinning: hiding the wheel drops them too.
    f.b().setSpinning(true);
    frame();
    ASSERT_GT(view.cachedTiles(), 0);
    view.hide();
    EXPECT_EQ(view.cachedTiles(), 0);
}
