// Runs under a private Xvfb (run_under_xvfb.sh): the real key counter, the
// real front-application reader and the real warning panel.

#include "agents/panel/microwave_warning_controller.h"
#include "platform/x11input/x11_input.h"
#include "x11_active_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A failed ASSERT leaves this helper, not the test that called it. execute blocks until xdotool
// exits, though the events may reach the counter later.
void xdotool(const QStringList &args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << qPrintable(args.join(' '));
}

// Polls for up to 2 s, then waits 100 ms and reads again, so surplus events show up as a wrong
// count. On a timeout it returns what was reached, for the caller's EXPECT to report.
quint32 settledCount(KeyDownCounter &c, quint32 expected) {
    QElapsedTimer t;
    t.start();
    quint32 n = c.keyDownCount();
    while (n != expected && t.elapsed() < 2000) {
        QThread::msleep(20);
        n = c.keyDownCount();
    }
    QThread::msleep(100);  // and nothing more arrives
    return c.keyDownCount();
}

// The count is cumulative. Each xdotool key is a press and a release, so 2 after "a" and "b" shows
// that releases are left out; shift and c then bring it to 4.
TEST(X11Input, CountsKeyPressesOnly) {
    auto counter = X11KeyDownCounter::open(qgetenv("DISPLAY"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->keyDownCount(), 0u);
    xdotool({"key", "a", "key", "b"});
    EXPECT_EQ(settledCount(*counter, 2), 2u);
    xdotool({"mousemove_relative", "5", "5", "click", "1"});  // pointer input is not counted
    xdotool({"key", "shift+c"});                              // a chord: two presses
    EXPECT_EQ(settledCount(*counter, 4), 4u);
}

TEST(X11Input, FrontApplicationFromTheActiveWindow) {
    auto front = X11FrontmostApp::open(qgetenv("DISPLAY"));
    ASSERT_TRUE(front);
    EXPECT_EQ(front->frontmostAppId(), std::nullopt);  // no window manager, no active window

    // WM_CLASS holds two strings, each ended by a NUL, so the length of 12 is given explicitly;
    // otherwise the array would stop at the first NUL.
    activateWindow(QByteArray("kitty\0Kitty\0", 12), std::nullopt);
    EXPECT_EQ(front->frontmostAppId(), std::optional<QString>("kitty"));

    // The window carries this process's own pid, so the expected name is that of the test binary
    // and changes with it.
    activateWindow(QByteArray(), quint32(getpid()));  // no WM_CLASS: the executable's name
    EXPECT_EQ(front->frontmostAppId(), std::optional<QString>("test_x11_input"));
}

class ClickTarget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

TEST(X11Input, WarningPanelLetsClicksThroughAndLeavesTheFocus) {
    ClickTarget below;
    below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Spans x 1220 to 1919 and y 0 to 299, which covers the whole panel, so a click passing
    // through the panel lands here.
    below.setGeometry(QRect(1920 - 700, 0, 700, 300));
    below.show();
    below.activateWindow();
    QElapsedTimer t;
    t.start();
    while (!below.isActiveWindow() && t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(below.isActiveWindow());

    MicrowaveWarningController panel;
    panel.show("Watching the microwave · 30s", "sub", 30);
    // Half a second of event handling gives the panel time to take the focus, if it were going to.
    t.restart();
    while (t.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(panel.isShown());
    const QRect g = panel.panel()->geometry();
    EXPECT_EQ(g, QRect(1920 - 472 - 24, 20, 472, 94));
    EXPECT_TRUE(below.isActiveWindow());

    const QPoint centre = g.center();
    xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    t.restart();
    while (below.presses == 0 && t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(below.presses, 1);
    EXPECT_TRUE(below.isActiveWindow());
}

}  // namespace
