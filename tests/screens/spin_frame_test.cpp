// A frame of the wheel on screen: what it costs the drawing thread, and how it catches up
// with the tiles it has not made yet.
#include "screens/demo_hooks.h"
#include "screens/spin_view.h"
#include "tests/screens/screen_fixture.h"
#include "tests/screens/thread_waits.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
// The wheel over the break screens' backdrop at 2560 × 1440, as the overlay shows it.
struct OnScreen {
    ScreenFixture f;
    SpinView view{f.b(), *f.app, f.clock, {}};
    QImage screen{2560, 1440, QImage::Format_RGB32};

    OnScreen() {
        view.setBackdrop(WFBackdrop(WFTheme::canvas, WFTheme::mint));
        f.b().setStage(Stage::choosing);
        f.b().setReel(f.b().catalog().activities.mid(0, 14));
    }
    // Paints the frame at `at` until every tile it shows is made, then once more, and
    // returns how often that last frame waited for another thread.
    long waitsOfFrameAt(const QDateTime &at) {
        QPainter p(&screen);
        for (int i = 0; i < 40; ++i) view.render(p, screen.size(), at, SpinView::kTilesMadePerFrame);
        const long before = threadWaits();
        view.render(p, screen.size(), at, SpinView::kTilesMadePerFrame);
        return threadWaits() - before;
    }
};
}  // namespace

// The raster engine splits a large translucent fill, or a tall stretched image, over its
// pool of threads and waits for them; on a busy machine those waits took most of a frame.
// A frame of the spin, at every speed, waits for no other thread but the row helpers
// that share its rows (off here: then it is drawn on the drawing thread alone).
TEST(SpinFrame, ASpinFrameWaitsForNoOtherThread) {
    const RowHelpers alone(0);
    OnScreen w;
    const QDateTime start = w.f.clock.now();
    w.f.b().setReelAnim(Brain::ReelAnim{0, 3.0 * 14 + 4, start, 4.0});
    w.f.b().setSpinning(true);
    for (const int ms : {50, 600, 1500, 2600, 3900}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(w.waitsOfFrameAt(start.addMSecs(ms)), 0);
    }
}
