// One window per display (three offscreen screens: 1920x1080, then two of 2560x1440).
#include "platform/core/heap_trim.h"
#include "kit/glow.h"
#include "screens/overlay.h"
#include "screens/overlay_view.h"
#include "screens/pick_grid.h"
#include "screens/side_screen.h"
#include "screens/spin_view.h"
#include "tests/screens/overlay_on_break.h"
#include "tests/screens/screen_fixture.h"
#include "tests/screens/window_system_word.h"
#include "tests/support/wait_for.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

// The away screen: the medallion over its line, the pair centred on the display; the
// medallion shows the drawn activity's emoji once there is one.
TEST(SideScreen, TheMedallionStandsOverItsLineInTheMiddle) {
    ScreenFixture f;
    SideScreen side(f.b());
    side.resize(1600, 1000);
    side.grab();  // delivers the resize
    const SideScreen::Layout &l = side.currentLayout();
    EXPECT_EQ(l.text.lines, QStringList{"Away from the screen."});
    EXPECT_FALSE(l.emoji.has_value());
    const qreal badge = 78 * 1.45;
    EXPECT_EQ(l.medal.x(), 800);
    EXPECT_NEAR(l.textAt.x() + l.text.block.width / 2, 800, 0.01);
    EXPECT_NEAR(l.textAt.y(), l.medal.y() + badge / 2 + 14, 0.01);
    EXPECT_NEAR((l.medal.y() - badge / 2 + l.textAt.y() + l.text.block.height) / 2, 500, 0.01);
    Activity walk = activity("walk", "outdoors");
    walk.emoji = QStringLiteral("🚶");
    f.b().setAct(walk);
    EXPECT_EQ(side.currentLayout().emoji, std::optional<QString>("🚶"));
}

TEST(Overlay, CoversEveryDisplayWithTheLargestFirstAndTakesThemAllDown) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 3);
    OverlayOnBreak onBreak;
    Overlay &overlay = onBreak.overlay;
    EXPECT_FALSE(overlay.isUp());
    overlay.show();
    ASSERT_EQ(overlay.windows().size(), 3);
    // Of the two largest (equal) displays the one listed first shows the break screen.
    const KeyWindow *main = overlay.windows()[0];
    EXPECT_EQ(main->screen(), screens[1]);
    EXPECT_EQ(main->geometry(), screens[1]->geometry());
    EXPECT_NE(dynamic_cast<OverlayView *>(main->content()), nullptr);
    EXPECT_TRUE(main->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(main->windowFlags() & Qt::X11BypassWindowManagerHint);
    // The others, in screen order, show the away screen.
    for (int i : {1, 2}) {
        const KeyWindow *w = overlay.windows()[i];
        const QScreen *expected = screens[i == 1 ? 0 : 2];
        EXPECT_EQ(w->screen(), expected);
        EXPECT_EQ(w->geometry(), expected->geometry());
        EXPECT_TRUE(w->isVisible());
        EXPECT_NE(dynamic_cast<SideScreen *>(w->content()), nullptr);
    }
    EXPECT_EQ(overlay.view()->screen(), OverlayView::Screen::onBreakDial);

    // Showing again only brings the main window forward.
    const QList<QPointer<KeyWindow>> before = overlay.windows();
    overlay.show();
    EXPECT_EQ(overlay.windows(), before);

    overlay.hide();
    EXPECT_FALSE(overlay.isUp());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto &w : before) EXPECT_TRUE(w.isNull());
    overlay.hide();     // nothing to take down
    overlay.rebuild();  // a rebuild of a down overlay does not put it up
    EXPECT_FALSE(overlay.isUp());
}

TEST(Overlay, RebuildStartsTheViewAfresh) {
    ScreenFixture f;
    f.b().setStage(Stage::choosing);
    Overlay overlay(*f.app, f.clock, f.opener);
    overlay.show();
    overlay.view()->setPicking(true);
    overlay.view()->pickGrid()->setCategory("rest");
    overlay.rebuild();
    ASSERT_EQ(overlay.windows().size(), 3);
    EXPECT_FALSE(overlay.view()->picking());
    EXPECT_EQ(overlay.view()->selectedPickCategory(), QStringLiteral("all"));
    overlay.hide();
}

namespace {
struct CountingHeapTrim : HeapTrim {
    int asked = 0;
    void release() override { ++asked; }
};
}  // namespace

TEST(Overlay, HidingDropsTheScreensImagesAndTrimsTheHeapOnceTheWindowsAreGone) {
    ScreenFixture f;
    f.b().setStage(Stage::choosing);
    CountingHeapTrim heap;
    Overlay overlay(*f.app, f.clock, f.opener, &heap);
    overlay.hide();  // nothing up: nothing to give back
    EXPECT_EQ(heap.asked, 0);

    overlay.show();
    ASSERT_TRUE(overlay.isUp());
    QPointer<SpinView> wheel = overlay.windows().first()->findChild<SpinView *>();
    ASSERT_FALSE(wheel.isNull());
    overlay.windows().first()->grab();  // a painted frame fills the image caches
    ASSERT_GT(WFGlow::cachedImages(), 0);

    overlay.hide();
    EXPECT_EQ(WFGlow::cachedImages(), 0);
    // The windows go out of the event that hid them; the trim waits for them.
    EXPECT_EQ(heap.asked, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wheel.isNull());
    // ... and for what a window frees after its last notice, up to the next turn.
    EXPECT_EQ(heap.asked, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(heap.asked, 1);

    // A second show builds the images again and its hide trims again.
    overlay.show();
    overlay.windows().first()->grab();
    EXPECT_GT(WFGlow::cachedImages(), 0);
    overlay.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(WFGlow::cachedImages(), 0);
    EXPECT_EQ(heap.asked, 2);
}

TEST(Overlay, ShowingAgainBringsBackClosedOrHiddenWindows) {
    OverlayOnBreak onBreak;
    Overlay &overlay = onBreak.overlay;
    overlay.show();
    const QList<QPointer<KeyWindow>> before = overlay.windows();
    ASSERT_EQ(before.size(), 3);
    // The program's own close (quitting closes every window) is not refused.
    EXPECT_TRUE(before[0]->close());
    // Hidden behind the overlay's back (a window manager unmapping it): the next
    // show puts the same windows up again.
    before[2]->hide();
    overlay.show();
    EXPECT_EQ(overlay.windows(), before);
    for (KeyWindow *w : before) EXPECT_TRUE(w->isVisible());
    overlay.hide();
    for (const auto &w : before)
        if (w) EXPECT_FALSE(w->isVisible());
}

// A break window moved or resized from outside (a window manager's drag, another
// program) is put back over its whole screen at once, the away screens as the main one;
// the window manager is asked for a full-screen window of the screen's fixed size.
TEST(Overlay, AWindowMovedOrResizedFromOutsideIsPutBackOverItsScreen) {
    const QList<QScreen *> screens = QGuiApplication::screens();
    const struct {
        const char *what;
        int window;
        std::function<QRect(QRect)> displaced;  // from the screen's geometry
    } rows[] = {
        {"the main window moved", 0, [](QRect g) { return g.translated(600, 300); }},
        {"the main window resized", 0, [](QRect g) { return QRect(g.topLeft(), QSize(700, 1300)); }},
        {"an away screen moved onto another display", 2, [](QRect) { return QRect(0, 0, 2560, 1440); }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        OverlayOnBreak onBreak;
        Overlay &overlay = onBreak.overlay;
        overlay.show();
        ASSERT_EQ(overlay.windows().size(), 3);
        KeyWindow *w = overlay.windows()[r.window];
        const QRect whole = w->screen()->geometry();
        EXPECT_EQ(w->minimumSize(), whole.size());
        EXPECT_EQ(w->maximumSize(), whole.size());
        EXPECT_TRUE(w->windowState() & Qt::WindowFullScreen);
        // Taken out of full screen (a window manager's key), as a full-screen window is not moved.
        w->windowHandle()->setWindowStates(Qt::WindowNoState);
        QCoreApplication::sendPostedEvents();
        WindowSystemWord word(w->windowHandle());
        const QRect away = r.displaced(whole);
        w->windowHandle()->setGeometry(away);
        ASSERT_TRUE(word.said.contains(away)) << "the window was not moved";
        ASSERT_TRUE(waitFor([&] { return word.said.last() == whole && w->geometry() == whole; }))
            << "left at " << word.said.last().x() << "," << word.said.last().y() << " " << word.said.last().width()
            << "x" << word.said.last().height();
        EXPECT_EQ(w->screen(), screens[r.window == 0 ? 1 : 2]);
        overlay.hide();
    }
}

// Another program that keeps moving a break window has it put back each time; the error
// stream hears of it once a break, not once a move.
TEST(Overlay, APutBackIsSaidOnceABreak) {
    const std::string line = "a break window was moved or resized from outside";
    OverlayOnBreak onBreak;
    Overlay &overlay = onBreak.overlay;
    for (const int moves : {5, 1}) {  // two breaks
        SCOPED_TRACE(moves);
        overlay.show();
        KeyWindow *w = overlay.windows().first();
        const QRect whole = w->screen()->geometry();
        testing::internal::CaptureStderr();
        for (int i = 0; i < moves; ++i) {
            w->windowHandle()->setWindowStates(Qt::WindowNoState);  // a full-screen window is not moved
            QCoreApplication::sendPostedEvents();
            WindowSystemWord word(w->windowHandle());
            w->windowHandle()->setGeometry(whole.translated(600, 300));
            ASSERT_TRUE(waitFor([&] { return word.said.size() > 1 && word.said.last() == whole && w->geometry() == whole; }))
                << "not put back after move " << i + 1;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        int lines = 0;
        for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) ++lines;
        EXPECT_EQ(lines, 1) << said;
        overlay.hide();
    }
}

// "Show Break Screen" puts the windows back: one whose full screen the window manager
// took off is full screen again once back over its screen. One taken off later, with no
// put-back before it, is left off: the two never fight.
TEST(Overlay, AFullScreenTakenOffIsAskedForAgainAfterAPutBack) {
    OverlayOnBreak onBreak;
    Overlay &overlay = onBreak.overlay;
    overlay.show();
    KeyWindow *w = overlay.windows().first();
    ASSERT_TRUE(w->windowState().testFlag(Qt::WindowFullScreen));
    overlay.show();
    w->windowHandle()->setWindowStates(Qt::WindowNoState);
    EXPECT_TRUE(waitFor([&] { return w->windowState().testFlag(Qt::WindowFullScreen); }));

    w->windowHandle()->setWindowStates(Qt::WindowNoState);
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(w->windowState().testFlag(Qt::WindowFullScreen)) << "asked for again with no put-back before";
    overlay.hide();
}

// A window manager that answers each put-back with its own place has the last word after
// a few: the overlay does not fight it. Asked for the break screen again, the overlay
// puts the window back once more, and it stays once the window manager lets it.
TEST(Overlay, AWindowManagerThatKeepsTheWindowElsewhereIsNotFought) {
    OverlayOnBreak onBreak;
    Overlay &overlay = onBreak.overlay;
    overlay.show();
    KeyWindow *w = overlay.windows().first();
    const QRect whole = w->screen()->geometry(), elsewhere = whole.translated(600, 300);
    w->windowHandle()->setWindowStates(Qt::WindowNoState);  // a full-screen window is not moved
    QCoreApplication::sendPostedEvents();
    WindowSystemWord wm(w->windowHandle());
    // Every put-back is answered at once: the turns of the event loop run out the fight.
    const auto keptAt = [&](QRect place) {
        wm.keepsAt = place;
        w->windowHandle()->setGeometry(place);
        for (int turn = 0; turn < 300 && wm.refused < 100; ++turn) QCoreApplication::processEvents();
    };
    keptAt(elsewhere);
    EXPECT_GE(wm.refused, 2) << "not put back again after a refusal";
    EXPECT_LE(wm.refused, 3) << "fought the window manager";
    EXPECT_EQ(w->windowHandle()->geometry(), elsewhere);
    // Moved again while the window manager has the last word: no new fight.
    const int refused = wm.refused;
    keptAt(whole.translated(-300, 0));
    EXPECT_EQ(wm.refused, refused);

    wm.keepsAt.reset();
    overlay.show();  // "Show Break Screen"
    EXPECT_TRUE(waitFor([&] { return !wm.said.isEmpty() && wm.said.last() == whole && w->geometry() == whole; }));
    overlay.hide();
}

// A small repaint (the countdown's second) draws the backdrop as the whole paint does,
// wherever it falls: in the glow, across its edge, at the view's corners and edges.
TEST(OverlayView, APartRepaintedLooksAsInTheWholePaint) {
    ScreenFixture f;
    f.b().setStage(Stage::onBreak);
    f.b().setEndAt(f.clock.now().addSecs(600));
    OverlayView view(f.b(), *f.app, f.clock, f.opener, false);
    view.resize(1280, 800);
    view.grab();  // the first paint settles the screens made on demand
    const QImage whole = view.grab().toImage();
    for (const QRect &part : {QRect(0, 0, 40, 30), QRect(600, 0, 80, 60), QRect(500, 300, 280, 200),
                              QRect(1240, 760, 40, 40), QRect(1279, 799, 1, 1), QRect(0, 400, 1280, 3)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height()).toStdString());
        const QImage piece = view.grab(part).toImage().convertToFormat(whole.format());
        const QImage expected = whole.copy(part);
        ASSERT_EQ(piece.size(), expected.size());
        int differ = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < piece.height(); ++y)
            for (int x = 0; x < piece.width(); ++x)
                if (piece.pixel(x, y) != expected.pixel(x, y) && differ++ == 0) first = QPoint(x, y);
        EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y() << " " << std::hex
                             << piece.pixel(first) << " against " << expected.pixel(first);
    }
}
