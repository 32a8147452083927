/*
 * Checks the warning panel from its geometry up to its pixels. Placement is computed from plain
 * rectangles, the view is tested for its texts and for a steady badge, and the controller for
 * keeping one window through show, update and hide. The last test renders the card off screen and
 * samples colours. The controller test needs two screens, and the view tests depend on the fonts
 * of the shared QApplication.
 */
#include "agents/panel/microwave_warning_controller.h"
#include "agents/panel/microwave_warning_view.h"
#include "agents/panel/warning_placement.h"
#include "agents/panel/warning_snapshot.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// The panel's right edge stays 24 px inside the screen and its top 20 px below the start of the
// available area: on the big screen x is 1920 + 2560 - 472 - 24 = 3984 and y is 25 + 20 = 45.
TEST(WarningPlacement, LargestScreenTopRightBelowTheMenuBar) {
    const ScreenFrames laptop{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
    const ScreenFrames big{QRect(1920, 0, 2560, 1440), QRect(1920, 25, 2560, 1415)};
    // Same full size as the laptop but with a larger available area. The laptop still wins as the
    // first listed, so screens are compared by their full frame.
    const ScreenFrames twin{QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    struct Case {
        const char *what;
        QList<ScreenFrames> screens;
        QRect expected;
    };
    const Case cases[] = {
        {"bigger screen listed second", {laptop, big}, QRect(1920 + 2560 - 472 - 24, 25 + 20, 472, 94)},
        {"equal screens: the first listed", {laptop, twin}, QRect(1920 - 472 - 24, 32 + 20, 472, 94)},
        {"no screens: the fallback", {}, QRect(1920 - 472 - 24, 32 + 20, 472, 94)},
    };
    for (const Case &c : cases) EXPECT_EQ(warningPanelRect(c.screens, laptop), c.expected) << c.what;
}

// Without a headline the view builds one from its seconds. A subline too long for two lines is cut
// there, and the second line ends in an ellipsis (U+2026).
TEST(WarningView, DefaultHeadlineAndTwoLineSubline) {
    MicrowaveWarningView view(17);
    view.resize(472, 94);
    EXPECT_EQ(view.shownHeadline(), QStringLiteral("Watching the microwave · 17s"));
    EXPECT_EQ(view.sublineLines(), QStringList{MicrowaveWarningView::defaultSubline()});

    const QString longText = QStringLiteral(
        "The agents are refactoring the whole storage layer, rewriting the migrations, regenerating every fixture "
        "and then running the full suite twice over, which will take a good while longer than you think.");
    view.setValues(5, QStringLiteral("Custom"), longText);
    EXPECT_EQ(view.shownHeadline(), QStringLiteral("Custom"));
    const QStringList lines = view.sublineLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << qPrintable(lines[1]);
}

TEST(WarningView, TheBadgeCountKeepsItsPlaceWhateverTheDigits) {
    // Inter's digits are of different widths ("1" is narrow), so a count drawn as one
    // run of text would move its "s" as the digits change.
    const QFont before = QApplication::font();
    QFont inter(QStringLiteral("Inter"));
    QApplication::setFont(inter);
    // Finds the last column of the 48 px badge holding text. The disc's colour is sampled near its
    // left edge, and a pixel whose red differs from it by more than 60 counts as ink. Columns run
    // left to right, so the final assignment is the rightmost; -1 means no ink.
    auto rightmostInk = [](qint64 seconds) {
        MicrowaveWarningView view(seconds);
        view.resize(472, 94);
        const QImage img = view.grab().toImage();
        const int cy = img.height() / 2, left = 18, right = 18 + 48;
        const QColor disc = img.pixelColor(left + 6, cy);
        int ink = -1;
        for (int x = left + 6; x < right - 2; ++x)
            for (int y = cy - 9; y <= cy + 9; ++y)
                if (qAbs(img.pixelColor(x, y).red() - disc.red()) > 60) ink = x;
        return ink;
    };
    // Both counts of a pair have the same number of digits, so the trailing "s" should end in the
    // same column.
    const struct { qint64 a, b; } cases[] = {{11, 88}, {1, 8}, {10, 40}};
    for (const auto &c : cases) {
        const int a = rightmostInk(c.a), b = rightmostInk(c.b);
        // Without this, two badges with no ink would both give -1 and pass as equal.
        EXPECT_GT(a, 0) << c.a;
        EXPECT_EQ(a, b) << c.a << " vs " << c.b;
    }
    // The font belongs to the whole application, so it is put back for later tests. The checks
    // above are EXPECTs, which do not return early and skip this.
    QApplication::setFont(before);
}

// The window is made by the first show, not by the constructor or by hide, and later calls update
// that same widget, even after it was hidden.
TEST(WarningPanel, ReusedAcrossUpdatesOnTheLargestScreenAndNeverTakesFocus) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "runs with the two-screen offscreen config";
    MicrowaveWarningController c;
    c.hide();  // nothing to hide yet
    EXPECT_EQ(c.panel(), nullptr);

    c.show("Watching the microwave · 30s", MicrowaveWarningView::defaultSubline(), 30);
    QWidget *panel = c.panel();
    ASSERT_NE(panel, nullptr);
    for (qint64 s : {29, 28}) c.show(QStringLiteral("Watching the microwave · %1s").arg(s), "sub", s);
    QApplication::processEvents();
    EXPECT_EQ(c.panel(), panel);
    EXPECT_EQ(c.view()->secondsLeft(), 28);
    EXPECT_EQ(c.view()->shownHeadline(), QStringLiteral("Watching the microwave · 28s"));
    // The right-hand screen is the larger one; y is just the 20 px margin because nothing is
    // reserved at its top.
    EXPECT_EQ(panel->geometry(), QRect(1920 + 2560 - 472 - 24, 20, 472, 94));

    const Qt::WindowFlags f = panel->windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(f.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    // (The offscreen platform activates every window it shows; that the panel
    // leaves the focus where it was is checked under Xvfb.)

    c.hide();
    EXPECT_FALSE(c.isShown());
    c.hide();
    c.show("again", "sub", 12);
    EXPECT_TRUE(c.isShown());
    EXPECT_EQ(c.panel(), panel);
}

// The 520 by 140 scene leaves 48 px across and 46 px down around the 472 by 94 card, so points 5
// px from the corners must show the bare backdrop.
TEST(WarningSnapshot, SceneIsTheCardPaddedOverTheSceneColour) {
    const QImage img = renderWarningSnapshot();
    ASSERT_EQ(img.size(), QSize(520, 140));
    const QColor backdrop = QColor::fromRgbF(0.13f, 0.12f, 0.16f);
    EXPECT_EQ(img.pixelColor(5, 5).rgb(), backdrop.rgb());
    EXPECT_EQ(img.pixelColor(515, 135).rgb(), backdrop.rgb());
    // The card's own dark fill inside the padding, and warm pixels of the badge.
    const QColor inside = img.pixelColor(260, 30);
    // The backdrop's red is 0.13, so a value under 0.12 tells the card from the scene behind it.
    EXPECT_LT(inside.redF(), 0.12);
    int warm = 0;
    for (int y = 20; y < 120; ++y)
        for (int x = 20; x < 120; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 90 && c.green() < 150 && c.blue() < 110) ++warm;
        }
    EXPECT_GT(warm, 40);
    img.save(QStringLiteral(WF_SNAPSHOT_DIR "/warning.png"));  // to look at
    // The argument scales the pixels, not the layout: 520 by 140 doubles to 1040 by 280.
    EXPECT_EQ(renderWarningSnapshot(2.0).size(), QSize(1040, 280));
}

}  // namespace
