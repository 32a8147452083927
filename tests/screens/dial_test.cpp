// The break countdown: time text, ring, reminder and household lines, its controls by
// mouse and keyboard, the pill's calendar claim, and what a second repaints.
#include "screens/break_dial.h"
#include "kit/hold_to_unlock.h"
#include "kit/symbols.h"
#include "kit/theme.h"
#include "screens/overlay_view.h"
#include "tests/screens/screen_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Dial {
    ScreenFixture f;
    BreakDial view{f.b(), *f.app, f.clock};
    Dial() {
        f.b().setStage(Stage::onBreak);
        f.defaults.setInt(QStringLiteral("break"), 25);
    }
    BreakDial::Readout at(double secondsLeft) {
        f.b().setEndAt(f.clock.now().addMSecs(qint64(secondsLeft * 1000)));
        return view.readout(f.clock.now());
    }
};
}  // namespace

TEST(BreakDial, CountdownTextAndRing) {
    Dial d;
    struct Case {
        double left;
        QString time;
        double progress;
    } cases[] = {
        {1500, "25:00", 1.0},         // a full break ahead: the ring is closed
        {750, "12:30", 0.5},          // shortened before a meeting: partly open
        {2100, "35:00", 1.0},         // after "10 More Min": the text runs past the length
        {59.2, "1:00", 59.2 / 1500},  // seconds round up
        {0.4, "0:01", 0.02},          // the sliver never goes
        {-30, "0:00", 0.02},          // past the end until the tick moves on
        {4500, "75:00", 1.0},         // minutes are not capped
    };
    for (const Case &c : cases) {
        const auto r = d.at(c.left);
        EXPECT_EQ(r.time, c.time) << c.left;
        EXPECT_NEAR(r.progress, qMax(0.02, c.progress), 1e-9) << c.left;
    }
}

TEST(BreakDial, AShortBreakIsMeasuredAgainstAFullMinute) {
    Dial d;
    d.f.defaults.setInt(QStringLiteral("break"), 1);
    d.f.b().setActiveBreakMin(qint64(0));  // a zero-length break divides by 60, not by 0
    EXPECT_NEAR(d.at(30).progress, 0.5, 1e-9);
}

TEST(BreakDial, TheRingMeasuresThisBreaksLengthNotTheSetting) {
    Dial d;  // the setting: 25 minutes
    d.f.b().setActiveBreakMin(qint64(10));  // a break sized to the agents' run
    EXPECT_NEAR(d.at(300).progress, 0.5, 1e-9);  // the setting's 25 minutes would give 0.2
}

TEST(BreakDial, WithoutAnActivityAndWithTheReminderNote) {
    Dial d;
    auto r = d.at(600);
    EXPECT_EQ(r.emoji, QStringLiteral("🌿"));
    EXPECT_EQ(r.title, QStringLiteral("Break"));
    EXPECT_TRUE(r.how.isEmpty());
    EXPECT_FALSE(r.showReminder);
    d.f.b().setDingNote(QStringLiteral("\u231a Saved for 10:25"));
    r = d.view.readout(d.f.clock.now());
    EXPECT_TRUE(r.showReminder);
    EXPECT_EQ(r.reminder, QStringLiteral("Saved for 10:25"));
    d.f.b().setDingNote(QStringLiteral("\u231a "));
    r = d.view.readout(d.f.clock.now());
    EXPECT_TRUE(r.showReminder);  // the row depends on the note, not on what is left of it
    EXPECT_TRUE(r.reminder.isEmpty());
}

// A break's activity gives the dial its face, name, how-to and its category's colour;
// without one the dial is mint.
TEST(BreakDial, AnActivityGivesItsFaceNameHowAndCategoryColour) {
    Dial d;
    EXPECT_EQ(d.at(600).tint, WFTheme::mint);
    Activity a = activity("walk", "outdoors");
    a.emoji = QStringLiteral("🚶");
    d.f.b().setAct(a);
    const auto r = d.at(600);
    EXPECT_EQ(r.emoji, QStringLiteral("🚶"));
    EXPECT_EQ(r.title, QStringLiteral("walk"));
    EXPECT_EQ(r.how, QStringLiteral("How to walk"));
    EXPECT_EQ(r.tint, fromModel(d.f.b().tint(QStringLiteral("outdoors"))));
    EXPECT_NE(r.tint, WFTheme::mint);
}

TEST(BreakDial, HouseholdLineOnlyForARoomAndOnlyTheFirstMember) {
    Dial d;
    d.f.b().setHouseLive({{"Sam", "Kitchen"}, {"Alex", "Bath"}});
    d.f.b().setAct(activity("walk", "outdoors"));
    EXPECT_TRUE(d.at(600).household.isEmpty());
    d.f.b().setAct(activity("bedroom", "home", 3, QStringList{"clean"}));
    EXPECT_EQ(d.at(600).household, QStringLiteral("🧹 Sam is tackling kitchen right now \u2014 divide and conquer."));
}

TEST(BreakDial, ButtonsAndTheHeldUnlock) {
    Dial d;
    d.at(600);
    d.view.resize(1280, 900);
    d.view.grab();
    for (const char *region : {"finishEarly", "extendBreak"}) {
        const auto r = d.view.buttons().rect(region);
        ASSERT_TRUE(r.has_value()) << region;
        QTest::mouseClick(&d.view, Qt::LeftButton, {}, r->center().toPoint());
    }
    HoldToUnlock *hold = d.view.hold();
    QTest::mousePress(hold, Qt::LeftButton, {}, hold->rect().center());
    d.f.clock.advance(2.5);
    hold->poll();
    EXPECT_EQ(d.f.app->calls, (QStringList{"finishEarly", "extendBreak"}));
    d.f.clock.advance(0.5);
    hold->poll();
    EXPECT_EQ(d.f.app->calls, (QStringList{"finishEarly", "extendBreak", "unlock"}));
}

// The pill says the break is in the calendar only while its event was written (a
// sandbox, a missing calendar folder or a failed write leave none).
TEST(BreakDial, ThePillNamesTheCalendarOnlyWhenTheBreaksEventWasWritten) {
    Dial d;
    d.view.resize(1280, 800);
    const auto pill = [&] { return d.view.currentLayout().pillText.lines.value(0); };
    EXPECT_EQ(pill(), QStringLiteral("OFF-SCREEN BREAK"));
    d.f.b().setEventID(QStringLiteral("E1"));
    EXPECT_EQ(pill(), QStringLiteral("OFF-SCREEN BREAK \u00b7 IN YOUR CALENDAR"));
    d.f.b().setEventID(std::nullopt);
    EXPECT_EQ(pill(), QStringLiteral("OFF-SCREEN BREAK"));
}

// A title as long as a link may carry is laid out once, and only as far as it can show.
// The column stands as it was measured: as far from the top as its hold is from the foot.
TEST(BreakDial, TheColumnIsCentredAsMeasured) {
    BreakDial::Facts f;  // no how text, reminder or household line
    f.title = QStringLiteral("Walk");
    const BreakDial::Layout l = BreakDial::layout(f, QSizeF(1280, 800));
    EXPECT_NEAR(l.pill.top(), 800 - (l.hold.y() + HoldToUnlock::height), 1);
    // The title spans the screen inside 40 at each side.
    EXPECT_EQ(l.textWidth, 1280 - 80);
    EXPECT_EQ(l.titleAt.x(), 40);
    EXPECT_EQ(l.title.lines, QStringList{"Walk"});
    // The pill holds its text with 7 to spare above and below.
    EXPECT_NEAR(l.pillTextAt.y() - l.pill.top(), 7, 0.5);
    EXPECT_NEAR(l.pill.bottom() - (l.pillTextAt.y() + l.pillText.block.height), 7, 0.5);
    // The dial on the middle line, halfway between the pill and the title; no reminder row.
    EXPECT_EQ(l.centre.x(), 640);
    EXPECT_NEAR(l.centre.y(), (l.pill.bottom() + l.titleAt.y()) / 2, 0.01);
    EXPECT_FALSE(l.reminderRow);
    // With every line: the how 8 under the title, 680 wide about the centre; the reminder
    // row as tall as its text and a gap (and 4) over the buttons.
    f.how = QStringLiteral("Around the block");
    f.showReminder = true;
    f.reminder = QStringLiteral("Saved for 10:25");
    const BreakDial::Layout all = BreakDial::layout(f, QSizeF(1280, 1000));
    EXPECT_EQ(all.howAt, QPointF(640 - 340, all.titleAt.y() + all.title.block.height + 8));
    EXPECT_TRUE(all.reminderRow);
    ASSERT_GT(all.reminder.block.height, 16);
    EXPECT_NEAR(all.buttons.first().rect.top() - (all.reminderAt.y() + all.reminder.block.height), all.gap + 4, 0.01);
    EXPECT_NEAR(all.reminderAt.y() - (all.howAt.y() + all.how.block.height), all.gap, 0.01);
    // The watch leads the reminder 7 before it, the two centred together on the row's middle.
    const qreal watch = WFSymbol::extent(QStringLiteral("applewatch.radiowaves.left.and.right"), 13).width();
    EXPECT_NEAR(all.reminderSymbol.x() + watch / 2 + 7, all.reminderAt.x(), 0.01);
    EXPECT_NEAR(all.reminderSymbol.x() - watch / 2 + (watch + 7 + all.reminder.block.width) / 2, 640, 0.01);
    EXPECT_NEAR(all.reminderSymbol.y(), all.reminderAt.y() + all.reminder.block.height / 2, 0.01);
    // The household line a gap under the reminder row, as wide as the title, and a gap
    // (and 4) over the buttons.
    f.household = QStringLiteral("🧹 Sam is tackling kitchen right now \u2014 divide and conquer.");
    const BreakDial::Layout home = BreakDial::layout(f, QSizeF(1280, 1000));
    EXPECT_EQ(home.household.lines, QStringList{f.household});
    EXPECT_EQ(home.householdAt.x(), 40);
    EXPECT_NEAR(home.householdAt.y() - (home.reminderAt.y() + home.reminder.block.height), home.gap, 0.01);
    EXPECT_NEAR(home.buttons.first().rect.top() - (home.householdAt.y() + home.household.block.height), home.gap + 4,
                0.01);
}

// A dial resized while it shows draws what one made at that size draws: ring and digits.
TEST(BreakDial, AResizedDialDrawsAsOneMadeAtItsSize) {
    Dial d;
    d.at(600);
    d.view.resize(1280, 800);
    d.view.show();
    d.view.resize(1024, 640);
    BreakDial fresh{d.f.b(), *d.f.app, d.f.clock};
    fresh.resize(1024, 640);
    fresh.show();
    EXPECT_EQ(d.view.grab().toImage(), fresh.grab().toImage());
}

TEST(BreakDial, AnOutsizeTitleIsLaidOutOnceAndCut) {
    Dial d;
    Activity a = activity("walk", "outdoors");
    a.name = QStringLiteral("walk ").repeated(180000);  // 900,000 characters
    d.f.b().setAct(a);
    d.view.resize(1280, 800);
    const BreakDial::Layout &l = d.view.currentLayout();
    qsizetype shown = 0;
    for (const QString &line : l.title.lines) shown += line.size();
    EXPECT_LE(shown, WFText::maxChars + 1);
    EXPECT_TRUE(QRectF(0, 0, 1280, 800).contains(l.buttons.last().rect));
}

namespace {
// The countdown in the overlay's own view, shown as a window: what a user has.
struct ShownDial {
    ScreenFixture f;
    std::unique_ptr<OverlayView> overlay;
    BreakDial *dial = nullptr;
    ShownDial() {
        f.b().setStage(Stage::onBreak);
        f.b().setEndAt(f.clock.now().addSecs(600));
        overlay = std::make_unique<OverlayView>(f.b(), *f.app, f.clock, f.opener, false);
        overlay->resize(1280, 800);
        overlay->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(overlay.get()));
        dial = dynamic_cast<BreakDial *>(overlay->current());
    }
    static void key(int k, QEvent::Type type = QEvent::KeyPress) {
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QKeyEvent e(type, k, Qt::NoModifier, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(to, &e);
    }
    static void tap(int k) {
        key(k);
        key(k, QEvent::KeyRelease);
    }
};

struct PaintRects : QObject {
    QList<QRect> rects;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) rects << static_cast<QPaintEvent *>(e)->rect();
        return false;
    }
};
}  // namespace

TEST(BreakDial, DrivenFromTheKeyboardAlone) {
    ShownDial s;
    ASSERT_NE(s.dial, nullptr);
    HoldToUnlock *hold = s.dial->hold();
    ShownDial::tap(Qt::Key_Tab);
    EXPECT_EQ(s.dial->buttons().focused(), QStringLiteral("finishEarly"));
    EXPECT_TRUE(s.dial->buttons().ringShown());
    ShownDial::tap(Qt::Key_Tab);
    ShownDial::tap(Qt::Key_Return);
    EXPECT_EQ(s.f.app->calls, QStringList{"extendBreak"});
    ShownDial::tap(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), hold);
    // A hold of Space a little short of three seconds does nothing.
    ShownDial::key(Qt::Key_Space);
    s.f.clock.advance(2.9);
    hold->poll();
    ShownDial::key(Qt::Key_Space, QEvent::KeyRelease);
    s.f.clock.advance(0.5);  // the key stays up
    hold->poll();
    EXPECT_FALSE(hold->pressing());
    EXPECT_EQ(s.f.app->calls, QStringList{"extendBreak"});
    // Held for the full time, it unlocks.
    ShownDial::key(Qt::Key_Space);
    s.f.clock.advance(3.0);
    hold->poll();
    EXPECT_EQ(s.f.app->calls, (QStringList{"extendBreak", "unlock"}));
    ShownDial::key(Qt::Key_Space, QEvent::KeyRelease);
    // Past the unlock the walk goes round to the first button; Shift+Tab comes back.
    ShownDial::tap(Qt::Key_Tab);
    EXPECT_EQ(s.dial->buttons().focused(), QStringLiteral("finishEarly"));
    ShownDial::key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), hold);
}

// Each second repaints the ring's moving end and the digits, in one rectangle inside
// the dial, not the whole screen.
TEST(BreakDial, ASecondRepaintsOnlyTheRingsEndAndTheDigits) {
    ShownDial s;
    ASSERT_NE(s.dial, nullptr);
    QCoreApplication::processEvents();
    PaintRects paints;
    s.dial->installEventFilter(&paints);
    s.f.clock.advance(1.0);
    s.dial->tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.rects.isEmpty(); }));
    const BreakDial::Layout &l = s.dial->currentLayout();
    const QRectF dial(l.centre - QPointF(170, 170), QSizeF(340, 340));
    for (const QRect &r : paints.rects) {
        EXPECT_TRUE(dial.contains(QRectF(r))) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_LT(r.width() * r.height(), 340 * 340);
    }
    s.dial->removeEventFilter(&paints);
}
