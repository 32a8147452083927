// Our windows on small screens: each opens with its frame inside the available
// area of its screen, and a frame restored from an earlier run is moved onto
// the screen it was on. Three offscreen screens side by side, with frames:
// 1366×768 (the primary: the first by name), 1280×800 and 2560×1440.

#include "app/desktop/desktop_windows.h"
#include "app/desktop/window_fit.h"

#include "tests/screens/screen_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QRect availableOf(const char *name) {
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == QLatin1String(name)) return s->availableGeometry();
    return {};
}

// A window shown and framed.
bool framed(QWidget *w) {
    if (!QTest::qWaitForWindowExposed(w)) return false;
    QCoreApplication::processEvents();
    return true;
}

// What a run that left the workspace at `client` stored.
QByteArray storedFrame(const QRect &client) {
    QWidget w;
    w.setGeometry(client);
    return w.saveGeometry();
}

std::function<QWidget *()> content(QSize minimum) {
    return [minimum] {
        auto *w = new QWidget;
        w->setMinimumSize(minimum);
        return w;
    };
}

}  // namespace

TEST(WindowFitTest, AFrameMovesTheLeastWayInsideAndShrinksOnlyWhereItIsLarger) {
    const QRect area(0, 0, 1366, 728);  // 1366×768 less a 40-px panel
    const struct {
        const char *what;
        QRect frame;
        QRect fitted;
    } cases[] = {
        {"inside stays", QRect(100, 50, 1180, 600), QRect(100, 50, 1180, 600)},
        {"exactly the area stays", area, area},
        {"one row too tall shrinks", QRect(0, 0, 1366, 729), area},
        {"one column too wide shrinks", QRect(0, 0, 1367, 728), area},
        {"title bar above the top comes down", QRect(93, -34, 1180, 700), QRect(93, 0, 1180, 700)},
        {"past the bottom goes up", QRect(93, 100, 1180, 700), QRect(93, 28, 1180, 700)},
        {"past the right goes left", QRect(300, 10, 1180, 700), QRect(186, 10, 1180, 700)},
        {"left of the left goes right", QRect(-1, 10, 1180, 700), QRect(0, 10, 1180, 700)},
        {"the workspace's 1180×830 on it", QRect(93, -31, 1180, 830), QRect(93, 0, 1180, 728)},
    };
    for (const auto &c : cases) EXPECT_EQ(WindowFit::inside(c.frame, area), c.fitted) << c.what;
    // An area that does not start at the origin (a second screen, a panel on top).
    const QRect second(1366, 32, 1280, 768);
    EXPECT_EQ(WindowFit::inside(QRect(1300, 0, 1180, 830), second), QRect(1366, 32, 1180, 768));
}

TEST(WindowFitTest, EveryWindowOpensInsideTheAvailableAreaOfASmallScreen) {
    const QRect small = availableOf("first-1366x768");
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), small);
    ScreenFixture fx;
    DesktopWindows windows(fx.b(), fx.defaults, true, content(DesktopWindows::dashMinimum), content({820, 600}));
    windows.setWelcomeContent(content({}));
    windows.showDash();
    windows.showSettings(false);
    windows.showHouse();
    windows.showWelcome(false);
    for (QWidget *w : {windows.dashWindow(), windows.settingsWindow(), windows.houseWindow(), windows.welcomeWindow()}) {
        ASSERT_TRUE(framed(w)) << qPrintable(w->windowTitle());
        EXPECT_NE(w->frameGeometry(), w->geometry()) << "the screen gives frames";
        EXPECT_TRUE(small.contains(w->frameGeometry()))
            << qPrintable(w->windowTitle()) << " at " << w->frameGeometry().y() << "+" << w->frameGeometry().height();
    }
    // The workspace keeps its width and gives up only the height it must.
    EXPECT_EQ(windows.dashWindow()->width(), DesktopWindows::dashSize.width());
    EXPECT_GE(windows.dashWindow()->height(), DesktopWindows::dashMinimum.height());

    // Closed and opened again, it is still inside.
    windows.dashWindow()->close();
    windows.showDash();
    ASSERT_TRUE(framed(windows.dashWindow()));
    EXPECT_TRUE(small.contains(windows.dashWindow()->frameGeometry()));
}

TEST(WindowFitTest, ARestoredFrameIsMovedOntoTheScreenItWasOn) {
    const struct {
        const char *what;
        QRect stored;  // the client area the last run left
        const char *screen;
        bool keepsSize;
    } cases[] = {
        {"its title bar above the small screen", QRect(90, -20, 1180, 700), "first-1366x768", true},
        {"taller than the laptop's screen", QRect(1400, 30, 1180, 800), "second-1280x800", false},
        {"past the laptop screen's bottom", QRect(1400, 300, 1000, 690), "second-1280x800", true},
        {"wholly inside the large screen", QRect(2800, 200, 1180, 800), "third-2560x1440", true},
    };
    for (const auto &c : cases) {
        ScreenFixture fx;
        fx.defaults.setData(DesktopWindows::frameKey, storedFrame(c.stored));
        DesktopWindows windows(fx.b(), fx.defaults, false, content(DesktopWindows::dashMinimum));
        windows.showDash();
        QWidget *dash = windows.dashWindow();
        ASSERT_TRUE(framed(dash)) << c.what;
        EXPECT_TRUE(availableOf(c.screen).contains(dash->frameGeometry())) << c.what;
        if (c.keepsSize) {
            EXPECT_EQ(dash->size(), c.stored.size()) << c.what;
        }
        if (QString(c.what).startsWith("wholly")) {
            EXPECT_EQ(dash->geometry(), c.stored) << c.what;
        }
        windows.dashWindow()->hide();
    }
}
