// The landed card from the keyboard alone: Tab walks its buttons in reading order with a
// ring around the one in focus, Enter or Space presses it, and each has a name a screen
// reader says; and a button painted alone once it has landed.
#include "screens/overlay.h"
#include "screens/spin_view.h"
#include "tests/screens/screen_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct LandedOverlay {
    ScreenFixture f;
    std::unique_ptr<Overlay> overlay;
    SpinView *wheel = nullptr;

    // Lands on a chore with both rerolls left; the celebration is over.
    LandedOverlay() {
        f.b().setStage(Stage::choosing);
        f.b().setRerolls(2);
        f.b().setReel(f.b().catalog().activities.mid(0, 5));
        Activity chore = f.b().catalog().activities.first();
        chore.category = QStringLiteral("home");
        f.b().setAct(chore);
        f.b().setLandedAt(f.clock.now().addSecs(-5));
        overlay = std::make_unique<Overlay>(*f.app, f.clock, f.opener);
        overlay->show();
        wheel = overlay->windows().first()->findChild<SpinView *>();
        overlay->windows().first()->activateWindow();
    }
    QWidget *window() const { return overlay->windows().first(); }
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        QTest::keyClick(target, Qt::Key(k), mods);
    }
};
}  // namespace

TEST(SpinKeys, TabReachesStartBreakAndEnterTakesTheBreak) {
    LandedOverlay l;
    ASSERT_NE(l.wheel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.window()));
    EXPECT_EQ(l.wheel->buttons().focused(), QString());
    l.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), l.wheel);
    EXPECT_EQ(l.wheel->buttons().focused(), QStringLiteral("start"));
    EXPECT_TRUE(l.wheel->buttons().ringShown());
    l.key(Qt::Key_Return);
    EXPECT_EQ(l.f.app->calls, QStringList{"goBreak"});
}

TEST(SpinKeys, TabWalksTheChoicesInReadingOrderAndSpacePresses) {
    LandedOverlay l;
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.window()));
    QStringList walked;
    QList<qreal> rings;  // the focus ring's corner: a capsule (below 0), or the link's small box
    for (int i = 0; i < 5; ++i) {
        l.key(Qt::Key_Tab);
        walked << l.wheel->buttons().focused();
        rings << l.wheel->buttons().find(walked.last())->radius;
    }
    EXPECT_EQ(walked, (QStringList{"start", "reroll", "alreadyDone", "snooze", "pickMyself"}));
    EXPECT_EQ(rings, (QList<qreal>{-1, -1, -1, -1, 4}));
    l.key(Qt::Key_Tab, Qt::ShiftModifier);
    l.key(Qt::Key_Tab, Qt::ShiftModifier);
    l.key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(l.wheel->buttons().focused(), QStringLiteral("reroll"));
    l.key(Qt::Key_Space);
    EXPECT_EQ(l.f.app->calls, QStringList{"spin(true)"});
}

TEST(SpinKeys, AScreenReaderNamesEachChoice) {
    LandedOverlay l;
    QStringList names;
    for (const PaintedButton &b : l.wheel->buttons().buttons()) names << b.accessibleName;
    EXPECT_EQ(names, (QStringList{"Start Break", "Reroll (2)", "Already Spotless", "1 More Min", "Pick an activity myself"}));
    QAccessibleInterface *wheel = QAccessible::queryAccessibleInterface(l.wheel);
    ASSERT_NE(wheel, nullptr);
    ASSERT_EQ(wheel->childCount(), 5);
    EXPECT_EQ(wheel->child(0)->text(QAccessible::Name), QStringLiteral("Start Break"));
    EXPECT_EQ(wheel->child(0)->role(), QAccessible::Button);
}

// Once the wheel has landed nothing turns: a button's rectangle repainted later (the ring
// moving to it, a press) comes out as the whole paint has it, rays and all.
TEST(SpinKeys, AButtonRepaintedAloneLaterMatchesTheWholePaint) {
    LandedOverlay l;
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.window()));
    ASSERT_FALSE(l.wheel->animating());
    QImage whole(l.wheel->size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QWidget *wheel = l.wheel;  // drawn as the window system asks a widget to draw
    wheel->render(&whole, QPoint(), QRegion(), {});
    l.f.clock.advance(90);
    for (const PaintedButton &b : l.wheel->buttons().buttons()) {
        const QRect part = b.rect.toAlignedRect().adjusted(-6, -6, 6, 6);
        QImage again = whole.copy();
        QPainter p(&again);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(part, Qt::transparent);
        p.end();
        wheel->render(&again, part.topLeft(), QRegion(part), {});
        EXPECT_TRUE(again == whole) << b.name.toStdString();
    }
}
