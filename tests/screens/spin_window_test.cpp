// The wheel in a window, painted through its backing store as on screen (the rays and the
// images over them written in place, shared out over the row helpers), against the same
// frame drawn in through band images: pixel for pixel. Built twice: on the offscreen
// platform and on a private Xvfb.
#include "screens/spin_view.h"
#include "kit/theme.h"
#include "tests/screens/screen_fixture.h"
#include "tests/screens/window_pixels.h"

#include <QPainter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The frame at `at` drawn by a painter clipped to the whole picture: never written in
// place, the rays drawn in through band images.
QImage throughBands(SpinView &view, const QDateTime &at) {
    const qreal dpr = view.devicePixelRatioF();
    QImage img(view.size() * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setClipRect(view.rect());
    view.render(p, view.size(), at, SpinView::kTilesMadePerFrame);
    return img;
}
}  // namespace

// The cases are named for the platform they run on.
#ifdef WF_TEST_XVFB
#define WF_SPIN_WINDOW SpinWindowOnX
#else
#define WF_SPIN_WINDOW SpinWindow
#endif
#define WF_SPIN_WINDOW_TEST(suite, name) TEST(suite, name)

// Before the first spin, fast and slow in a spin, landing (under its flash, filled in
// place too): the window shows what the band images and the painter's own fill give.
WF_SPIN_WINDOW_TEST(WF_SPIN_WINDOW, TheWheelOnScreenIsTheFrameDrawnThroughBands) {
    const struct {
        const char *name;
        std::function<void(Brain &, const QDateTime &)> set;
        qint64 ms;  // when, from the start
    } cases[] = {
        {"waiting", [](Brain &, const QDateTime &) {}, 300},
        {"fast",
         [](Brain &b, const QDateTime &start) {
             b.setReelAnim(Brain::ReelAnim{0, 3.0 * 14 + 4, start, 4.0});
             b.setSpinning(true);
         },
         600},
        {"slow",
         [](Brain &b, const QDateTime &start) {
             b.setReelAnim(Brain::ReelAnim{0, 3.0 * 14 + 4, start, 4.0});
             b.setSpinning(true);
         },
         3300},
        {"landing",
         [](Brain &b, const QDateTime &start) {
             b.setReelPos(3.0 * 14 + 4);
             b.setAct(b.reel()[4]);
             b.setLandedAt(start);
             b.setCelebrating(true);
         },
         200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFixture f;
        f.b().setStage(Stage::choosing);
        f.b().setReel(f.b().catalog().activities.mid(0, 14));
        const QDateTime start = f.clock.now();
        c.set(f.b(), start);
        f.clock.set(start.addMSecs(c.ms));
        SpinView view(f.b(), *f.app, f.clock, {});
        view.setBackdrop(WFBackdrop(WFTheme::canvas, WFTheme::mint));
        view.resize(1280, 720);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Until every tile the frame shows is made (a frame on screen makes only a few).
        for (int i = 0; i < 20; ++i) view.repaint();
        const QImage bands = throughBands(view, f.clock.now());
        view.repaint();
        const QImage onScreen = shownPixels(view);
        ASSERT_FALSE(onScreen.isNull()) << "the backing store is not an image";
        EXPECT_EQ(firstDifference(onScreen, bands), "");
    }
}
