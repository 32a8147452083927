// The stage card's dial face kept between seconds: each second redraws and repaints only
// what the countdown moved, and the face then looks, pixel for pixel, like one drawn afresh
// (at one, one and a half and two device pixels per point).
#include "kit/theme.h"
#include "workspace/dashboard/dial_face.h"
#include "workspace/dashboard/stage_card.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using StageTexts::StageFacts;

namespace {
LiveStageCard::Readout readoutOf(const StageFacts &f, double left) {
    LiveStageCard::Readout r;
    r.tint = LiveStageCard::tintOf(f);
    r.progress = StageTexts::dialProgress(f, left);
    r.centre = LiveStageCard::centreOf(f, left, r.tint, 0, 5, std::nullopt);
    return r;
}

StageFacts facts(Stage stage, bool elastic = false) {
    StageFacts f;
    f.stage = stage;
    f.elastic = elastic;
    f.workLen = 25 * 60;
    f.breakLen = 5 * 60;
    return f;
}

// A top-level face on `screen` and the rectangles it repaints.
struct Face : QObject {
    explicit Face(QScreen *screen) : face(nullptr) {
        face.setScreen(screen);
        face.move(screen->geometry().topLeft());
        face.installEventFilter(this);
        face.show();
    }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) painted << static_cast<QPaintEvent *>(e)->region();
        return false;
    }
    // Shows `r` and waits for the repaint it asks for, if any; returns the rectangles repainted.
    QList<QRegion> show(const LiveStageCard::Readout &r) {
        painted.clear();
        face.setLook(r.dial());
        QTest::qWaitFor([this] { return !painted.isEmpty(); }, 200);
        return painted;
    }
    QImage image() { return face.grab().toImage(); }

    DialFace face;
    QList<QRegion> painted;
};

QImage fresh(QScreen *screen, const LiveStageCard::Readout &r) {
    Face f(screen);
    f.show(r);
    return f.image();
}
}  // namespace

TEST(DialFace, EachSecondLooksLikeAFaceDrawnAfresh) {
    StageFacts warned = facts(Stage::working, true);
    const auto warnedAt = [&](qint64 s) {
        StageFacts f = warned;
        f.warning = s;
        return readoutOf(f, 0);
    };
    const struct {
        const char *name;
        QList<LiveStageCard::Readout> seconds;
    } cases[] = {
        {"a block across ten minutes",
         {readoutOf(facts(Stage::working), 602), readoutOf(facts(Stage::working), 601),
          readoutOf(facts(Stage::working), 600), readoutOf(facts(Stage::working), 599),
          readoutOf(facts(Stage::working), 540)}},
        {"the ring's end within a second, then the next second",
         {readoutOf(facts(Stage::working), 599.9), readoutOf(facts(Stage::working), 599.2),
          readoutOf(facts(Stage::working), 599)}},
        {"a block's last seconds",
         {readoutOf(facts(Stage::working), 2), readoutOf(facts(Stage::working), 1),
          readoutOf(facts(Stage::working), 0)}},
        {"a break under its emoji",
         {readoutOf(facts(Stage::onBreak), 300), readoutOf(facts(Stage::onBreak), 299),
          readoutOf(facts(Stage::onBreak), 290)}},
        {"the agent warning under its symbol", {warnedAt(29), warnedAt(28), warnedAt(10), warnedAt(9)}},
        {"a block, then the warning, then ready",
         {readoutOf(facts(Stage::working), 200), warnedAt(20), readoutOf(facts(Stage::workReady), 0)}},
    };
    for (QScreen *screen : QGuiApplication::screens()) {
        for (const auto &c : cases) {
            Face kept(screen);
            for (int i = 0; i < c.seconds.size(); ++i) {
                // The first text drawn at a new size can differ by a little from the same
                // text drawn from then on (the glyph cache fills): both faces draw it again.
                fresh(screen, c.seconds[i]);
                kept.show(c.seconds[i]);
                EXPECT_TRUE(kept.image() == fresh(screen, c.seconds[i]))
                    << c.name << ", step " << i << " at " << screen->devicePixelRatio();
            }
        }
    }
}

TEST(DialFace, ASecondRepaintsItsCountdownAndRingEndAndAnotherLookTheWhole) {
    QScreen *screen = QGuiApplication::primaryScreen();
    Face face(screen);
    face.show(readoutOf(facts(Stage::working), 900));
    const QList<QRegion> second = face.show(readoutOf(facts(Stage::working), 899));
    ASSERT_EQ(second.size(), 1);
    int area = 0;
    for (const QRect &r : second[0]) area += r.width() * r.height();
    EXPECT_LT(area, DialFace::side * DialFace::side / 4);
    EXPECT_TRUE(second[0].contains(QPoint(DialFace::side / 2, DialFace::side / 2))) << "the countdown";
    EXPECT_TRUE(face.show(readoutOf(facts(Stage::working), 899)).isEmpty()) << "nothing moved";
    StageFacts warned = facts(Stage::working, true);
    warned.warning = 20;
    const QList<QRegion> other = face.show(readoutOf(warned, 0));
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other[0], QRegion(face.face.rect()));
}

TEST(DialFace, ABreakShowsTheActivitysEmojiInColour) {
    // The sunrise's sky is blue; a symbol drawn in its place would be white to amber.
    QScreen *screen = QGuiApplication::primaryScreen();
    Face face(screen);
    LiveStageCard::Readout r = readoutOf(facts(Stage::onBreak), 300);
    r.centre = LiveStageCard::centreOf(facts(Stage::onBreak), 300, r.tint, 0, 5, QStringLiteral("\U0001F305"));
    face.show(r);
    const QImage img = face.image().convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    for (int y = 0; y < img.height() / 2; ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            blue += c.blue() > c.red() + 60 && c.blue() > c.green() + 20;
        }
    EXPECT_GT(blue, 20);
}

TEST(DialFace, ANewCountdownTextIsShapedOnceAndARepaintShapesNothing) {
    Face face(QGuiApplication::primaryScreen());
    face.show(readoutOf(facts(Stage::working), 900));
    const int first = face.face.shapes();
    for (int s = 899; s > 894; --s) face.show(readoutOf(facts(Stage::working), s));
    EXPECT_EQ(face.face.shapes(), first + 5);
    face.show(readoutOf(facts(Stage::working), 894.4));  // the ring's end moved, the text did not
    face.face.repaint();
    EXPECT_EQ(face.face.shapes(), first + 5);
}
