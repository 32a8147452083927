// The wheel's tiers and colours, the landed card's chip and its choices.
#include "kit/glow.h"
#include "kit/row_workers.h"
#include "kit/theme.h"
#include "screens/demo_hooks.h"
#include "screens/spin_view.h"
#include "tests/screens/screen_fixture.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
Catalog wheelCatalog() {
    Catalog c;
    c.categories = {{"home", {3, 5}}, {"outdoors", {0, 4}}, {"rest", {2, 6}}};
    c.activities = {activity("walk", "outdoors", 3.0),   activity("kitchen", "home", 3.0, QStringList{"clean"}),
                    activity("dishes", "home", 3.0),     activity("outdoor-chore", "outdoors", 3.0),
                    activity("museum", "outdoors", 1.5), activity("sauna", "rest", 1.51)};
    return c;
}

struct Landed {
    ScreenFixture f{wheelCatalog()};
    SpinView view{f.b(), *f.app, f.clock, [this] { ++pickedMyself; }};
    int pickedMyself = 0;

    // Lands on `id`; `secondsAgo` < 0 means the celebration is over.
    void land(const QString &id, double secondsAgo = -1) {
        f.b().setStage(Stage::choosing);
        f.b().setReel(f.b().catalog().activities);
        f.b().setSpinning(false);
        f.b().setAct(f.b().findActivity(id));
        f.b().setLandedAt(f.clock.now().addMSecs(-qint64(qMax(0.0, secondsAgo) * 1000)));
        f.b().setCelebrating(secondsAgo >= 0);
        view.resize(1280, 800);
        view.grab();  // paints the frame, which lays out the choices
    }
    QStringList buttons() const { return view.regions().names(); }
    void click(const QString &region) {
        const auto r = view.regions().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(&view, Qt::LeftButton, {}, r->center().toPoint());
    }
};
}  // namespace

TEST(Wheel, TierAndColourOfADrawnActivity) {
    ScreenFixture f(wheelCatalog());
    SpinView view(f.b(), *f.app, f.clock, {});
    auto a = [&](const QString &id) { return *f.b().findActivity(id); };
    EXPECT_EQ(view.tier(a("museum")), SpinView::Tier::rare);  // weight 1.5
    EXPECT_EQ(view.colour(a("museum")), SpinView::violet);
    EXPECT_EQ(view.tier(a("sauna")), SpinView::Tier::usual);  // weight 1.51
    Activity room = a("kitchen");
    room.weight = 1.0;
    EXPECT_EQ(view.tier(room), SpinView::Tier::usual);
    EXPECT_EQ(view.tier(Engine::freeChoice()), SpinView::Tier::usual);
    f.b().setAnchored(true);
    EXPECT_EQ(view.tier(room), SpinView::Tier::anchor);
    EXPECT_EQ(view.colour(room), SpinView::gold);
}

TEST(Wheel, StandingChipCountsThisBreak) {
    ScreenFixture f(wheelCatalog());
    SpinView view(f.b(), *f.app, f.clock, {});
    auto done = [&](const QString &cat, int n) {
        QList<Done> h;
        for (int i = 0; i < n; ++i) h << Done{"x", cat, f.clock.now().addSecs(-600 * (i + 1)), true};
        f.b().setHistory(h);
    };
    const Activity kitchen = *f.b().findActivity("kitchen");
    done("home", 1);
    EXPECT_EQ(view.standing(kitchen), QStringLiteral("HOME \u00b7 this makes 2 of 3 today"));
    done("home", 2);
    EXPECT_EQ(view.standing(kitchen), QStringLiteral("HOME \u00b7 this makes 3 of 3 today"));
    done("home", 3);
    EXPECT_EQ(view.standing(kitchen), QStringLiteral("HOME \u00b7 4 today"));
    EXPECT_EQ(view.standing(*f.b().findActivity("walk")), QStringLiteral("OUTDOORS"));  // target 0
    Activity odd = kitchen;
    odd.category = "outdoor-chore";
    EXPECT_EQ(view.standing(odd), QStringLiteral("OUTDOOR CHORE"));
}

TEST(LandedCard, ButtonsCallTheControllerWithTheRightArguments) {
    Landed w;
    w.f.b().setRerolls(2);
    w.land("kitchen");
    EXPECT_EQ(w.buttons(), (QStringList{"start", "reroll", "alreadyDone", "snooze", "pickMyself"}));
    w.click("start");
    w.click("reroll");
    w.click("alreadyDone");
    w.click("snooze");
    w.click("pickMyself");
    EXPECT_EQ(w.f.app->calls, (QStringList{"goBreak", "spin(true)", "alreadyDone", "snooze"}));
    EXPECT_EQ(w.pickedMyself, 1);
    // The demo finds each of the two by its own rectangle.
    EXPECT_EQ(demoFrames().value("reroll"), *w.view.regions().rect("reroll"));
    EXPECT_EQ(demoFrames().value("snooze"), *w.view.regions().rect("snooze"));
}

TEST(LandedCard, ChoicesFollowRerollsSnoozeAndChores) {
    struct Case {
        QString id;
        qint64 rerolls;
        bool snoozed;
        QStringList buttons;
    } cases[] = {
        {"walk", 0, false, {"start", "snooze", "pickMyself"}},
        {"walk", 1, true, {"start", "reroll", "pickMyself"}},
        {"dishes", 0, true, {"start", "alreadyDone", "pickMyself"}},         // category home
        {"outdoor-chore", 0, true, {"start", "alreadyDone", "pickMyself"}},  // by its id
        {"museum", 0, true, {"start", "pickMyself"}},
    };
    for (const Case &c : cases) {
        Landed w;
        w.f.b().setRerolls(c.rerolls);
        w.f.b().setSnoozed(c.snoozed);
        w.land(c.id);
        EXPECT_EQ(w.buttons(), c.buttons) << c.id.toStdString();
    }
}

// The landed card reads its banner and colour from the drawn activity's tier, its
// category's own colour beside them, the chip from the category's count today, and each
// way out its own symbol.
TEST(LandedCard, ShowsTheTierTheCategorysColourAndTheChip) {
    const struct {
        QString id;
        bool anchored;
        QString banner;
        QColor colour;
        QString category, chip;
        QStringList icons;
    } cases[] = {
        {"kitchen", true, "📌 DAILY ANCHOR · RIGHT ON TIME", SpinView::gold, "home", "HOME \u00b7 this makes 1 of 3 today",
         {"arrow.right", "arrow.clockwise", "sparkles", "clock"}},
        {"museum", false, "✨ RARE ONE · IT DOESN'T COME UP OFTEN", SpinView::violet, "outdoors", "OUTDOORS",
         {"arrow.right", "arrow.clockwise", "clock"}},
    };
    for (const auto &c : cases) {
        Landed w;
        w.f.b().setAnchored(c.anchored);
        w.f.b().setRerolls(1);
        w.land(c.id);
        ASSERT_TRUE(w.view.layout().card.has_value()) << c.id.toStdString();
        const SpinView::CardLayout &card = *w.view.layout().card;
        EXPECT_EQ(card.banner, c.banner) << c.id.toStdString();
        EXPECT_EQ(card.colour, c.colour) << c.id.toStdString();
        EXPECT_EQ(card.catColour, fromModel(w.f.b().tint(c.category))) << c.id.toStdString();
        EXPECT_EQ(card.chip, c.chip) << c.id.toStdString();
        QStringList icons;
        for (const SpinView::CardButton &b : card.buttons) icons << b.style.icon;
        EXPECT_EQ(icons, c.icons) << c.id.toStdString();
    }
}

TEST(LandedCard, ChoicesTakeNoClicksUntilTheyHaveFadedIn) {
    Landed w;
    w.land("walk", 0.8);
    EXPECT_TRUE(w.buttons().isEmpty());
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, QPoint(640, 600));
    EXPECT_TRUE(w.f.app->calls.isEmpty());
    w.land("walk", 0.87);
    EXPECT_TRUE(w.buttons().contains("start"));
}

TEST(Wheel, CountsFramesOnlyWhileSpinningAndDrawsAnEmptyReel) {
    Landed w;
    w.f.b().setStage(Stage::choosing);
    w.f.b().setReel({});
    w.f.b().setReelAnim(Brain::ReelAnim{0, 20, w.f.clock.now(), 4.0});
    w.f.b().setSpinning(true);
    w.view.resize(1280, 800);
    spinFrames() = 0;
    w.view.grab();
    w.view.grab();
    EXPECT_EQ(spinFrames(), 2);
    EXPECT_TRUE(w.view.animating());
    w.land("walk");
    EXPECT_EQ(spinFrames(), 2);
    EXPECT_FALSE(w.view.animating());
}

// A frame of a spin, drawn into an image at `at`, making at most `tilesToMake` tile images.
QImage spinFrame(SpinView &view, const QDateTime &at, std::optional<int> tilesToMake = std::nullopt) {
    QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    view.render(p, img.size(), at, tilesToMake);
    return img;
}

// Before anything is drawn the wheel's emblem and rays turn with the clock.
TEST(Wheel, TheWaitingWheelMovesWithTheClock) {
    ScreenFixture f(wheelCatalog());
    f.b().setStage(Stage::choosing);
    SpinView view(f.b(), *f.app, f.clock, {});
    view.resize(1280, 800);
    ASSERT_TRUE(view.animating());
    const QDateTime at = f.clock.now();
    EXPECT_NE(spinFrame(view, at), spinFrame(view, at.addMSecs(250)));
}

// On screen a frame makes only a few tile images: when the strip speeds up, a tile's
// image at the new blur is made over the next frames, its image at the old blur standing
// in meanwhile, until the frame is exactly the one drawn with every image made at once.
TEST(Wheel, AFrameOnScreenMakesAFewTilesAndTheNextFramesCatchUp) {
    ScreenFixture f(wheelCatalog());
    f.b().setStage(Stage::choosing);
    f.b().setReel(f.b().catalog().activities);
    f.b().setSpinning(true);
    const QDateTime start = f.clock.now();
    auto spinFrom = [&](double from, const QDateTime &at) { f.b().setReelAnim(Brain::ReelAnim{from, from + 40, at, 4.0}); };
    // Nearly at rest on slot 40 (the still tiles) …
    spinFrom(0, start);
    const QDateTime slow = start.addMSecs(3900);
    SpinView live(f.b(), *f.app, f.clock, {});
    spinFrame(live, slow, SpinView::kTilesMadePerFrame);
    // … then off again from there at full speed: the same slots, every tile blurred.
    const double pos = f.b().shownReel(slow);
    spinFrom(pos, slow);
    const QDateTime fast = slow.addMSecs(1);
    SpinView atOnce(f.b(), *f.app, f.clock, {});
    const QImage expected = spinFrame(atOnce, fast);

    int held = live.cachedTiles();
    QImage frame = spinFrame(live, fast, SpinView::kTilesMadePerFrame);
    EXPECT_NE(frame, expected) << "the still tiles stand in for the blurred ones";
    int frames = 1;
    for (; frame != expected && frames < 20; ++frames) {
        held = live.cachedTiles();
        frame = spinFrame(live, fast, SpinView::kTilesMadePerFrame);
        EXPECT_LE(live.cachedTiles() - held, SpinView::kTilesMadePerFrame);
    }
    EXPECT_EQ(frame, expected);
    EXPECT_GT(frames, 2);
}

// A spin that starts, and a strip that lands, has the tile pictures of its first frame
// made at once, before that frame (the softened ones shared out over the row helpers):
// the frame on screen makes none and needs no stand-in, though it shows more tiles than
// a frame makes, and is the frame drawn with every picture made one by one on the
// drawing thread. A landing has the card's badge glow made too: the card's first frame
// makes no glow.
TEST(Wheel, AStripsFirstFrameFindsItsTilesMade) {
    for (const bool landing : {false, true}) {
        SCOPED_TRACE(landing ? "landing" : "starting");
        WFGlow::clearCache();
        ScreenFixture f(wheelCatalog());
        f.b().setStage(Stage::choosing);
        f.b().setReel(f.b().catalog().activities);
        SpinView view(f.b(), *f.app, f.clock, {});
        view.resize(1280, 800);
        ASSERT_EQ(view.cachedTiles(), 0);
        if (landing) {
            f.b().setReelPos(40);
            f.b().setAct(f.b().catalog().activities.first());
            f.b().setLandedAt(f.clock.now());
            f.b().setCelebrating(true);
        } else {
            f.b().setReelAnim(Brain::ReelAnim{0, 40, f.clock.now(), 4.0});
            f.b().setSpinning(true);
        }
        const int made = view.cachedTiles();
        EXPECT_GT(made, SpinView::kTilesMadePerFrame);
        const QImage first = spinFrame(view, f.clock.now(), SpinView::kTilesMadePerFrame);
        EXPECT_EQ(view.cachedTiles(), made);
        const int helpers = WFRows::setHelpers(0);
        SpinView oneByOne(f.b(), *f.app, f.clock, {});
        const QImage expected = spinFrame(oneByOne, f.clock.now());
        WFRows::setHelpers(helpers);
        EXPECT_EQ(first, expected);
        if (landing) {
            const int glows = WFGlow::cachedImages();
            spinFrame(view, f.clock.now().addMSecs(50), SpinView::kTilesMadePerFrame);
            EXPECT_EQ(WFGlow::cachedImages(), glows);
        }
    }
}

// Nearly at rest the strip shows its tiles whole: the slots above and below the centre
// carry their names too, not only the one in the middle.
TEST(Wheel, TheStripsNeighbourTilesAreDrawnWhole) {
    ScreenFixture f(wheelCatalog());
    f.b().setStage(Stage::choosing);
    f.b().setReel(f.b().catalog().activities);
    f.b().setSpinning(true);
    const QDateTime start = f.clock.now();
    f.b().setReelAnim(Brain::ReelAnim{0, 40, start, 4.0});
    const QDateTime at = start.addMSecs(3900);
    SpinView view(f.b(), *f.app, f.clock, {});
    const QImage img = spinFrame(view, at);
    const double pos = f.b().shownReel(at), k = 0.8;
    int neighbours = 0;
    for (int n = int(std::floor(pos)) - 2; n <= int(std::floor(pos)) + 2; ++n) {
        if (std::abs(n - pos) < 0.6 || std::abs(n - pos) > 1.4) continue;
        ++neighbours;
        const int cy = qRound(400 + 108 * k * (n - pos));
        int lit = 0;
        for (int y = cy - 15; y <= cy + 15; ++y)
            for (int x = 640 - 250; x <= 640 + 250; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (qMax(c.red(), qMax(c.green(), c.blue())) >= 150) ++lit;
            }
        EXPECT_GE(lit, 200) << "slot " << n << " at " << pos;
    }
    EXPECT_EQ(neighbours, 2);
}

namespace {
// One frame as the view draws it now (a hidden view's grab() would resize it, which drops
// its card).
QImage frameOf(SpinView &view, const QDateTime &now) {
    QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    view.render(p, img.size(), now);
    return img;
}

// What a new view draws for the model as it is now.
QImage freshFrame(Landed &l) {
    SpinView fresh(l.f.b(), *l.f.app, l.f.clock, {});
    fresh.resize(l.view.size());
    return frameOf(fresh, l.f.clock.now());
}

// A catalog in which the home category has a lower aim and the categories sort differently,
// so the landed card's chip and colours read otherwise.
Catalog editedCatalog() {
    Catalog c = wheelCatalog();
    c.categories["home"].target = 1;
    c.categories.insert("art", {0, 2});
    return c;
}
}  // namespace

// The landed card and the category colours are kept between frames. After each change the
// card shows, a view that has drawn it draws what a new view draws.
TEST(LandedCard, RedrawnForEachChangeItShows) {
    const std::pair<const char *, std::function<void(Landed &)>> changes[] = {
        {"a record today (the chip's count)",
         [](Landed &l) {
             l.f.b().setHistory({Done{"dishes", "home", l.f.clock.now().addSecs(-600), true}});
         }},
        {"the same activity in new words",
         [](Landed &l) {
             Activity a = *l.f.b().act();
             a.name = "Kitchen, top to bottom";
             a.how = "Counters, sink, floor.";
             l.f.b().setAct(a);
         }},
        {"the catalog (the chip's aim and the colours)",
         [](Landed &l) {
             QSignalSpy announced(&l.f.b(), &Brain::catalogChanged);
             l.f.writeCatalog(editedCatalog());
             l.f.b().catalog();  // as the controller reads it
             ASSERT_TRUE(announced.wait());
         }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        Landed l;
        l.land("kitchen");
        const QImage before = frameOf(l.view, l.f.clock.now());
        change(l);
        const QImage after = frameOf(l.view, l.f.clock.now());
        EXPECT_NE(after, before);
        EXPECT_EQ(after, freshFrame(l));
    }
}

// The tick's agent readings show nowhere on the wheel: they leave the card as it is. Here a
// catalog edit that no read has noticed yet would show on a card made again.
TEST(LandedCard, KeptOverTheAgentReadings) {
    Landed l;
    l.land("kitchen");
    const QImage before = frameOf(l.view, l.f.clock.now());
    l.f.writeCatalog(editedCatalog());
    l.f.b().setAgentState(AgentRunwayState(AgentStatus::cooking, {"claude"}, 40, std::nullopt, l.f.clock.now()));
    l.f.b().setStareSeconds(12);
    l.f.b().setKeystrokesPerMin(80);
    l.f.b().setMicrowaveWarningLeft(30);
    EXPECT_EQ(frameOf(l.view, l.f.clock.now()), before);
}

TEST(Wheel, Helpers) {
    EXPECT_NEAR(SpinView::easeOutBack(0), 0, 1e-12);
    EXPECT_NEAR(SpinView::easeOutBack(1), 1, 1e-12);
    EXPECT_NEAR(SpinView::easeOutBack(0.58), 1.1, 0.005);
    for (int i = 0; i < 56; ++i) {
        const double n = SpinView::noise(i, 7.7);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 1);
        EXPECT_EQ(n, SpinView::noise(i, 7.7));
    }
}

// The badge glows where it draws (its outline, the emoji, faintly its fill), so the face
// between the outline and the emoji stays dark rather than a lit slab.
TEST(LandedCard, TheBadgeGlowsFromWhatItDrawsNotItsWholeFace) {
    Landed l;
    l.land("walk");
    const QImage img = frameOf(l.view, l.f.clock.now());
    const double side = 216 * 0.8;  // k = 0.8 at 800 high
    const int cx = img.width() / 2;
    // A column through the face's corner area crosses the outline, whose opaque pixels
    // are the brightest on it, once above and once below the badge's centre.
    const int x = cx - int(side * 0.36);
    auto level = [&](int y) {
        return qMax(qMax(qRed(img.pixel(x, y)), qGreen(img.pixel(x, y))), qBlue(img.pixel(x, y)));
    };
    int peak = 0;
    for (int y = 0; y < img.height(); ++y) peak = qMax(peak, level(y));
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        if (level(y) >= peak - 3) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GT(bottom - top, side * 0.6);
    const int cy = (top + bottom) / 2;
    // Halfway between the outline's corner and the emoji.
    const int inside = level(cy - int(side * 0.36));
    EXPECT_LT(inside, peak * 0.5) << "inside " << inside << " outline " << peak;
}

// The landing's confetti fly out around the frame's middle, wider than high: what moves
// between two frames a hundredth of a second apart is centred there, not in a corner.
TEST(Wheel, TheConfettiFlyAroundTheMiddle) {
    Landed w;
    w.land("walk", 0.6);
    const QDateTime now = w.f.clock.now();
    const QImage a = frameOf(w.view, now), b = frameOf(w.view, now.addMSecs(10));
    double sx = 0, sy = 0, sxx = 0, syy = 0;
    int moved = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) < 60) continue;
            sx += x;
            sy += y;
            sxx += double(x) * x;
            syy += double(y) * y;
            ++moved;
        }
    ASSERT_GE(moved, 200);
    const double mx = sx / moved, my = sy / moved;
    EXPECT_NEAR(mx, 640, 60);
    EXPECT_NEAR(my, 420, 60);
    // They fly wider than high.
    EXPECT_GT(std::sqrt(sxx / moved - mx * mx), 1.3 * std::sqrt(syy / moved - my * my));
}

// The rays' wedges have soft edges: around a ring, pixels on an edge take a share of the
// wedge's light, not all or nothing.
TEST(Wheel, RaysHaveAntialiasedEdges) {
    ScreenFixture f(wheelCatalog());
    f.b().setStage(Stage::choosing);
    SpinView view(f.b(), *f.app, f.clock, {});
    view.resize(1280, 800);
    const QImage img = frameOf(view, f.clock.now());
    const QPointF c(640, 400);
    QList<int> ring;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAbs(std::hypot(x - c.x(), y - c.y()) - 300) < 0.5) ring << qRed(img.pixel(x, y));
    const int full = *std::max_element(ring.begin(), ring.end());
    ASSERT_GE(full, 4);
    int partial = 0;
    for (int v : ring)
        if (v * 4 >= full && v * 4 <= full * 3) ++partial;
    EXPECT_GE(partial, 16) << "wedge value " << full;
    // They spread from the frame's centre over all of it: their light reaches as far to
    // the right and to the bottom as to the left and the top.
    const auto lightOfColumn = [&](int x) {
        int most = 0;
        for (int y = 0; y < img.height(); ++y) most = qMax(most, qRed(img.pixel(x, y)));
        return most;
    };
    const auto lightOfRow = [&](int y) {
        int most = 0;
        for (int x = 0; x < img.width(); ++x) most = qMax(most, qRed(img.pixel(x, y)));
        return most;
    };
    EXPECT_GE(lightOfColumn(140), 2);
    EXPECT_EQ(lightOfColumn(1140), lightOfColumn(140));
    EXPECT_GE(lightOfRow(100), 2);
    EXPECT_EQ(lightOfRow(700), lightOfRow(100));
}
