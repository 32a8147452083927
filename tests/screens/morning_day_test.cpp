// One morning through the real controller and the real break screens: the 05:00 tick puts
// up the check-in; a typed focus and the skip hold leave a pinned, saved to-do and a
// running block.
#include "screens/morning_screen.h"
#include "screens/overlay.h"
#include "screens/overlay_view.h"
#include "kit/hold_to_unlock.h"
#include "platform/opener/recording_opener.h"
#include "tests/support/day_rig.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(MorningDay, TheCheckInStartsTheDayWithTheTypedFocus) {
    DayRig rig(berlin(2026, 12, 15, 4, 58));
    RecordingOpener opener;
    std::shared_ptr<Overlay> overlay;
    rig.neighbours.overlay = [&](AppActions &app) {
        overlay = std::make_shared<Overlay>(app, rig.clock, opener);
        return overlay;
    };
    rig.start();
    ASSERT_EQ(rig.b().stage(), Stage::workReady);
    rig.runTo(berlin(2026, 12, 15, 5, 0, 1));
    ASSERT_EQ(rig.b().stage(), Stage::morning);
    ASSERT_TRUE(overlay && overlay->isUp());
    ASSERT_EQ(overlay->view()->screen(), OverlayView::Screen::morning);
    auto *screen = dynamic_cast<MorningScreen *>(overlay->view()->current());
    ASSERT_NE(screen, nullptr);
    screen->grab();

    QTest::keyClicks(screen->focusField(), "  Write the plan ");
    ASSERT_TRUE(screen->hold()->isVisibleTo(screen));  // items are open: the skip hold
    QTest::mousePress(screen->hold(), Qt::LeftButton, {}, QPoint(30, 15));
    rig.clock.advance(3.0);
    screen->hold()->poll();

    ASSERT_EQ(rig.b().todos().size(), 1);
    EXPECT_EQ(rig.b().todos()[0].title, "Write the plan");
    EXPECT_TRUE(rig.b().todos()[0].isPinned);
    QFile saved(rig.dir.filePath("todos.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Write the plan"));
    EXPECT_EQ(rig.b().stage(), Stage::working);
    EXPECT_FALSE(overlay->isUp());
}
