// Runs under a private Xvfb (run_under_xvfb.sh) with a real window manager
// (openbox): the break screen's window survives the window manager's close, a window
// made again keeps the keyboard on the main display's window, and a key held down on
// it, auto-repeated by the X server, completes the emergency hold.
#include "kit/hold_to_unlock.h"
#include "screens/overlay.h"
#include "screens/overlay_view.h"
#include "tests/screens/overlay_on_break.h"
#include "tests/screens/screen_fixture.h"
#include "tests/screens/window_system_word.h"
#include "tests/support/openbox.h"
#include "tests/support/wait_for.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Sends keys through the X server's test extension, as a keyboard would type them.
bool xdotool(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

struct X {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~X() { xcb_disconnect(c); }

    xcb_atom_t atom(const char *name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return r ? r->atom : XCB_ATOM_NONE;
    }
    // The window that has the keyboard.
    xcb_window_t focus() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> r(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &free);
        return r ? r->focus : xcb_window_t(XCB_NONE);
    }
    // The values of a list property of window `w` of `type` (empty when unset).
    template <typename T>
    QList<T> listOf(xcb_window_t w, const char *property, xcb_atom_t type) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(property), type, 0, 1024), nullptr), &free);
        QList<T> out;
        if (!r) return out;
        const auto *v = static_cast<const T *>(xcb_get_property_value(r.get()));
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) out << v[i];
        return out;
    }
    // The windows of a window-list property of the root.
    QList<xcb_window_t> windows(const char *property) { return listOf<xcb_window_t>(root, property, XCB_ATOM_WINDOW); }
    // The atoms of a window's atom-list property.
    QList<xcb_atom_t> atoms(xcb_window_t w, const char *property) { return listOf<xcb_atom_t>(w, property, XCB_ATOM_ATOM); }
    // Where a window is on the screen: its corner in the root's coordinates, and its size.
    QRect place(xcb_window_t w) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> t(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr), &free);
        return g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    }
    // What a pager sends to add or take off a state of a window (_NET_WM_STATE_…).
    void askState(xcb_window_t w, bool on, const char *state) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("_NET_WM_STATE");
        e.data.data32[0] = on ? 1 : 0;
        e.data.data32[1] = atom(state);
        e.data.data32[3] = 2;  // from a pager
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
        xcb_flush(c);
    }
    // What a pager or a taskbar sends to close a window; the window manager
    // passes it on to the program as WM_DELETE_WINDOW.
    void askToClose(xcb_window_t w) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom("_NET_CLOSE_WINDOW");
        e.data.data32[0] = XCB_CURRENT_TIME;
        e.data.data32[1] = 2;  // from a pager
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
        xcb_flush(c);
    }
};

// The key events the program's windows receive from the X server, as Qt flags them.
struct KeyLog : QObject {
    struct Seen {
        int key;
        QEvent::Type type;
        bool autoRepeat;
    };
    QList<Seen> seen;
    bool eventFilter(QObject *watched, QEvent *e) override {
        // Each event once: as the window gets it, before it goes on to the focused widget.
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && qobject_cast<QWindow *>(watched)) {
            const auto *k = static_cast<QKeyEvent *>(e);
            seen << Seen{k->key(), e->type(), k->isAutoRepeat()};
        }
        return false;
    }
    int count(int key, QEvent::Type type, std::optional<bool> autoRepeat = std::nullopt) const {
        int n = 0;
        for (const Seen &s : seen)
            if (s.key == key && s.type == type && (!autoRepeat || s.autoRepeat == *autoRepeat)) ++n;
        return n;
    }
};

struct CloseCounter : QObject {
    int closes = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Close) ++closes;
        return false;
    }
};

}  // namespace

TEST(OverlayUnderWindowManager, RefusesTheWindowManagersCloseAndStaysUp) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";

    OverlayOnBreak onBreak;
    Overlay &overlay = onBreak.overlay;
    overlay.show();
    ASSERT_FALSE(overlay.windows().isEmpty());
    KeyWindow *w = overlay.windows().first();
    const auto id = xcb_window_t(w->winId());
    ASSERT_TRUE(waitFor([&] { return x.windows("_NET_CLIENT_LIST").contains(id); })) << "not managed";

    CloseCounter closes;
    w->installEventFilter(&closes);
    x.askToClose(id);
    ASSERT_TRUE(waitFor([&] { return closes.closes > 0; })) << "the close never arrived";
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(x.windows("_NET_CLIENT_LIST").contains(id));

    // Ordering it front again keeps (or brings back) the same window.
    overlay.show();
    ASSERT_EQ(overlay.windows().first(), w);
    EXPECT_TRUE(waitFor([&] { return w->isVisible() && x.windows("_NET_CLIENT_LIST").contains(id); }));

    overlay.hide();
}

// Another program destroying the break window (xdotool windowclose) does not leave the
// day without its break screen: the window is made again at once, and "Show Break
// Screen" finds every window live.
TEST(OverlayUnderWindowManager, AWindowDestroyedFromOutsideIsMadeAgain) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";

    OverlayOnBreak onBreak(600);
    Overlay &overlay = onBreak.overlay;
    overlay.show();
    ASSERT_EQ(overlay.windows().size(), 1);
    QPointer<KeyWindow> first = overlay.windows().first();
    const auto id = xcb_window_t(first->winId());
    ASSERT_TRUE(waitFor([&] { return x.windows("_NET_CLIENT_LIST").contains(id); })) << "not managed";

    xcb_destroy_window(x.c, id);
    xcb_flush(x.c);
    ASSERT_TRUE(waitFor([&] {
        const KeyWindow *now = overlay.windows().value(0);
        return now && now != first && x.windows("_NET_CLIENT_LIST").contains(xcb_window_t(now->winId()));
    })) << "the break window was not made again";
    KeyWindow *again = overlay.windows().first();
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(overlay.view()->screen(), OverlayView::Screen::onBreakDial);
    EXPECT_FALSE(x.windows("_NET_CLIENT_LIST").contains(id));

    // Asking for the break screen again keeps the live window.
    overlay.show();
    EXPECT_EQ(overlay.windows().first(), again);
    overlay.hide();
}

namespace {

// Runs an X helper (xrandr, xdotool) on the test's display; true on exit 0.
bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The display split into two monitors side by side, as two screens are; back to one
// screen when it goes.
struct TwoMonitors {
    bool made = false;
    bool make() {
        const QSize whole = QGuiApplication::primaryScreen()->virtualSize();
        const int half = whole.width() / 2;
        const QString size = QStringLiteral("%1/300x%2/300").arg(half).arg(whole.height());
        made = run("xrandr", {"--setmonitor", "LEFT", size + "+0+0", "screen"}) &&
               run("xrandr", {"--setmonitor", "RIGHT", size + QStringLiteral("+%1+0").arg(half), "none"});
        return made && waitFor([] { return QGuiApplication::screens().size() == 2; });
    }
    ~TwoMonitors() {
        if (!made) return;
        run("xrandr", {"--delmonitor", "RIGHT"});
        run("xrandr", {"--delmonitor", "LEFT"});
        waitFor([] { return QGuiApplication::screens().size() == 1; });
    }
};

// The display's resolution switched to `size` (a mode added for it), as a user switches
// it; back to the first when it goes.
struct Resolution {
    QString was;
    bool switchTo(QSize size) {
        const QString mode = QStringLiteral("%1x%2_test").arg(size.width()).arg(size.height());
        QStringList line{"--newmode", mode, "100"};  // its timings are not used by Xvfb
        const int w = size.width(), h = size.height();
        for (int v : {w, w + 40, w + 80, w + 120, h, h + 3, h + 6, h + 9}) line << QString::number(v);
        const QSize now = QGuiApplication::primaryScreen()->geometry().size();
        if (!run("xrandr", line) || !run("xrandr", {"--addmode", "screen", mode})) return false;
        was = QStringLiteral("%1x%2").arg(now.width()).arg(now.height());
        return run("xrandr", {"--output", "screen", "--mode", mode});
    }
    ~Resolution() {
        if (!was.isEmpty()) run("xrandr", {"--output", "screen", "--mode", was});
    }
};

}  // namespace

// The away screen on the second display is destroyed from outside and made again: the
// keyboard stays with the main display's window, so Tab and Enter typed on the landed
// wheel still take the break (on the away screen they would do nothing).
TEST(OverlayUnderWindowManager, AWindowMadeAgainLeavesTheKeyboardOnTheMainWindow) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.make()) << "the display was not split into two screens";

    ScreenFixture f;
    f.b().setStage(Stage::choosing);
    f.b().setReel(f.b().catalog().activities.mid(0, 3));
    f.b().setAct(f.b().catalog().activities.first());
    f.b().setLandedAt(f.clock.now().addSecs(-5));
    Overlay overlay(*f.app, f.clock, f.opener);
    overlay.show();
    ASSERT_EQ(overlay.windows().size(), 2);
    KeyWindow *main = overlay.windows()[0];
    QPointer<KeyWindow> side = overlay.windows()[1];
    const auto mainId = xcb_window_t(main->winId());
    const auto sideId = xcb_window_t(side->winId());
    auto mainHasTheKeyboard = [&] {
        return x.focus() == mainId && QGuiApplication::focusWindow() == main->windowHandle();
    };
    ASSERT_TRUE(waitFor([&] {
        const auto managed = x.windows("_NET_CLIENT_LIST");
        return managed.contains(mainId) && managed.contains(sideId) && mainHasTheKeyboard();
    })) << "the main window never had the keyboard";

    xcb_destroy_window(x.c, sideId);
    xcb_flush(x.c);
    ASSERT_TRUE(waitFor([&] {
        const KeyWindow *now = overlay.windows().value(1);
        return now && now != side && x.windows("_NET_CLIENT_LIST").contains(xcb_window_t(now->winId()));
    })) << "the away screen was not made again";
    EXPECT_EQ(overlay.windows()[0], main);
    ASSERT_TRUE(waitFor(mainHasTheKeyboard)) << "the window made again kept the keyboard";

    ASSERT_TRUE(run("xdotool", {"key", "Tab", "Return"}));
    EXPECT_TRUE(waitFor([&] { return f.app->calls == QStringList{"goBreak"}; }))
        << "Tab and Enter did not reach the main window: " << f.app->calls.join(u',').toStdString();
    overlay.hide();
}

// A display goes while the break is up: the window left on the screen that went is not
// fought over, the main window stays over its own screen, and the set made again for the
// displays there are (as a display change makes it) covers the one that is left.
TEST(OverlayUnderWindowManager, AScreenThatGoesDuringABreakLeavesTheOtherCovered) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.make()) << "the display was not split into two screens";

    OverlayOnBreak onBreak(600);
    Overlay &overlay = onBreak.overlay;
    overlay.show();
    ASSERT_EQ(overlay.windows().size(), 2);
    KeyWindow *main = overlay.windows()[0];
    const auto mainId = xcb_window_t(main->winId());
    const QRect mainScreen = main->screen()->geometry();
    const QString away = overlay.windows()[1]->screen()->name();
    ASSERT_TRUE(waitFor([&] { return x.place(mainId) == mainScreen; })) << "not managed over its screen";

    testing::internal::CaptureStderr();
    ASSERT_TRUE(run("xrandr", {"--delmonitor", away}));
    ASSERT_TRUE(waitFor([] { return QGuiApplication::screens().size() == 1; })) << "the screen did not go";
    const QRect left = QGuiApplication::screens().first()->geometry();
    EXPECT_EQ(left, mainScreen);
    EXPECT_TRUE(waitFor([&] { return x.place(mainId) == mainScreen && main->geometry() == mainScreen; }));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("from outside"), std::string::npos) << said;
    EXPECT_EQ(said.find("keeps a break window"), std::string::npos) << said;

    overlay.rebuild();
    ASSERT_EQ(overlay.windows().size(), 1);
    const auto id = xcb_window_t(overlay.windows()[0]->winId());
    EXPECT_TRUE(waitFor([&] { return x.windows("_NET_CLIENT_LIST").contains(id) && x.place(id) == left; }));
    overlay.hide();
}

// A keyboard-only user leaves a break early: Tab to "Hold 3s for emergency unlock" and
// hold Space down. The X server repeats the held key (a release and a press every 40 ms
// after 660 ms), and Qt does not flag every such pair as a repeat; the hold still runs its
// three seconds to the unlock, once.
TEST(OverlayUnderWindowManager, HoldingSpaceDownUnlocksTheBreakWhileTheServerRepeatsTheKey) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xset"), {"r", "on"}), 0);  // the server repeats held keys
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";

    ScreenFixture f;
    const SystemClock clock;  // the key is held in real time
    f.b().setStage(Stage::onBreak);
    f.b().setEndAt(clock.now().addSecs(600));
    Overlay overlay(*f.app, clock, f.opener);
    overlay.show();
    ASSERT_EQ(overlay.windows().size(), 1);
    KeyWindow *w = overlay.windows().first();
    ASSERT_TRUE(waitFor([&] { return w->isActiveWindow(); })) << "the break window did not take the focus";
    auto *hold = w->findChild<HoldToUnlock *>();
    ASSERT_NE(hold, nullptr);
    ASSERT_EQ(hold->label(), QStringLiteral("Hold 3s for emergency unlock"));

    KeyLog keys;
    qApp->installEventFilter(&keys);
    for (int tabs = 1; tabs <= 8 && !hold->hasFocus(); ++tabs) {
        ASSERT_TRUE(xdotool({"key", "Tab"}));
        ASSERT_TRUE(waitFor([&] { return keys.count(Qt::Key_Tab, QEvent::KeyRelease) == tabs; }));
    }
    ASSERT_TRUE(hold->hasFocus()) << "Tab never reached the hold";

    ASSERT_TRUE(xdotool({"keydown", "space"}));
    EXPECT_TRUE(waitFor([&] { return f.app->count("unlock") > 0; })) << "the hold never completed";
    ASSERT_TRUE(xdotool({"keyup", "space"}));
    // Every release while the key was down came from the server's auto-repeat; the last
    // one is the key coming up.
    ASSERT_TRUE(waitFor(
        [&] { return keys.count(Qt::Key_Space, QEvent::KeyRelease) == keys.count(Qt::Key_Space, QEvent::KeyPress); }));
    qApp->removeEventFilter(&keys);
    const int repeats = keys.count(Qt::Key_Space, QEvent::KeyPress) - 1;
    const int unflagged = keys.count(Qt::Key_Space, QEvent::KeyRelease, false) - 1;
    std::printf("the server repeated Space %d times while it was held; Qt flagged all but %d of the pairs\n", repeats,
                unflagged);
    EXPECT_GT(repeats, 0) << "the server sent no repeats: the hold was not tried against them";
    EXPECT_EQ(f.app->count("unlock"), 1);
}

namespace {

// A window of the test's own under the window manager. A state asked for it takes its
// turn after all that reached the window manager before (keys, pointer moves, requests of
// other programs): once it shows, the window manager has dealt with those.
struct Marker {
    X &x;
    xcb_window_t id;
    bool below = false;
    explicit Marker(X &server) : x(server), id(xcb_generate_id(server.c)) {
        xcb_create_window(x.c, XCB_COPY_FROM_PARENT, id, x.root, 0, 0, 40, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(x.c, id);
        xcb_flush(x.c);
    }
    ~Marker() {
        xcb_destroy_window(x.c, id);
        xcb_flush(x.c);
    }
    bool managed() { return x.windows("_NET_CLIENT_LIST").contains(id); }
    // Waits until the window manager has dealt with what reached it before.
    bool caughtUp() {
        below = !below;
        x.askState(id, below, "_NET_WM_STATE_BELOW");
        return waitFor([&] { return x.atoms(id, "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_BELOW")) == below; });
    }
};

// The overlay shown with its one window, once the window manager manages that window over
// its whole screen; null when it does not.
KeyWindow *shownOverItsScreen(X &x, Overlay &overlay) {
    overlay.show();
    if (overlay.windows().size() != 1) return nullptr;
    KeyWindow *w = overlay.windows().first();
    const auto id = xcb_window_t(w->winId());
    const QPointer<QScreen> screen = w->screen();
    const bool over =
        waitFor([&] { return x.windows("_NET_CLIENT_LIST").contains(id) && screen && x.place(id) == screen->geometry(); });
    return over ? w : nullptr;
}

// Alt and a drag of the pointer, as a user moves a window with the window manager.
bool altDrag(QPoint from, QPoint by) {
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}) &&
           xdotool({"keydown", "alt", "mousedown", "1"}) &&
           xdotool({"mousemove_relative", "--", QString::number(by.x() / 2), QString::number(by.y() / 2)}) &&
           xdotool({"mousemove_relative", "--", QString::number(by.x() - by.x() / 2),
                    QString::number(by.y() - by.y() / 2)}) &&
           xdotool({"mouseup", "1", "keyup", "alt"});
}

// Openbox with a moving drag of its own, and nothing of the machine's settings.
const QByteArray kAltDragMoves = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <mouse><context name="Frame">
    <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
  </context></mouse>
</openbox_config>
)";

}  // namespace

// The break window stays over its whole screen under a window manager: a user's Alt+drag
// and another program's move or resize leave it where it is (it asked for a full-screen
// window of a fixed size), and where the window manager lets it go (its full screen
// taken off) a move is put back at once.
TEST(OverlayUnderWindowManager, TheBreakWindowStaysOverItsScreen) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start(kAltDragMoves)) << "openbox did not start";
    Marker marker(x);
    ASSERT_TRUE(waitFor([&] { return marker.managed(); }));

    const struct {
        const char *what;
        bool fullScreenTakenOff;
        std::function<bool(xcb_window_t, QRect)> act;
    } rows[] = {
        {"dragged with Alt", false,
         [](xcb_window_t, QRect s) {
             return altDrag(s.center(), {600, 300});
         }},
        {"moved by another program", false,
         [](xcb_window_t w, QRect) {
             return xdotool({"windowmove", QString::number(w), "600", "300"});
         }},
        {"resized by another program", false,
         [](xcb_window_t w, QRect) {
             return xdotool({"windowsize", QString::number(w), "700", "1300"});
         }},
        {"its full screen taken off, then dragged with Alt", true,
         [](xcb_window_t, QRect s) {
             return altDrag(s.center(), {600, 300});
         }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        OverlayOnBreak onBreak(600);
        Overlay &overlay = onBreak.overlay;
        KeyWindow *w = shownOverItsScreen(x, overlay);
        ASSERT_TRUE(w) << "not managed over its screen";
        const auto id = xcb_window_t(w->winId());
        const QRect whole = w->screen()->geometry();
        WindowSystemWord places(w->windowHandle());
        if (r.fullScreenTakenOff) {
            x.askState(id, false, "_NET_WM_STATE_FULLSCREEN");
            ASSERT_TRUE(
                waitFor([&] { return !x.atoms(id, "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_FULLSCREEN")); }));
        }
        ASSERT_TRUE(r.act(id, whole));
        ASSERT_TRUE(marker.caughtUp()) << "the window manager did not catch up";
        if (r.fullScreenTakenOff) {
            ASSERT_TRUE(waitFor([&] { return places.said.size() > places.said.count(whole); }))
                << "the window manager did not move it";
        }
        EXPECT_TRUE(waitFor([&] { return x.place(id) == whole && w->geometry() == whole; }))
            << "left at " << x.place(id).x() << "," << x.place(id).y() << " " << x.place(id).width() << "x"
            << x.place(id).height();
        overlay.hide();
    }
}

// The display's resolution changes while the break is up: its window follows, over the
// whole of the new geometry, at once.
TEST(OverlayUnderWindowManager, TheBreakWindowFollowsItsScreensNewGeometry) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";

    OverlayOnBreak onBreak(600);
    Overlay &overlay = onBreak.overlay;
    KeyWindow *w = shownOverItsScreen(x, overlay);
    ASSERT_TRUE(w) << "not managed over its screen";
    const auto id = xcb_window_t(w->winId());
    QPointer<QScreen> screen = w->screen();

    Resolution resolution;
    const QRect after(0, 0, 1600, 900);
    ASSERT_TRUE(resolution.switchTo(after.size()));
    ASSERT_TRUE(waitFor([&] { return screen && screen->geometry() == after; }))
        << "the screen did not change its geometry";
    EXPECT_TRUE(waitFor([&] { return x.place(id) == after && w->geometry() == after; }))
        << "left at " << x.place(id).x() << "," << x.place(id).y() << " " << x.place(id).width() << "x"
        << x.place(id).height();
    overlay.hide();
}

// A break window moved onto the other display (by another program, full screen or not)
// is put back over its own display, full screen again: the window manager, which took
// its full screen off on the way, is asked for it once more.
TEST(OverlayUnderWindowManager, AWindowMovedOntoAnotherDisplayIsFullScreenOverItsOwnAgain) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.make()) << "the display was not split into two screens";

    for (const bool fullScreenTakenOff : {false, true}) {
        SCOPED_TRACE(fullScreenTakenOff ? "its full screen taken off first" : "full screen");
        OverlayOnBreak onBreak(600);
        Overlay &overlay = onBreak.overlay;
        overlay.show();
        ASSERT_EQ(overlay.windows().size(), 2);
        KeyWindow *w = overlay.windows()[0];
        const auto id = xcb_window_t(w->winId());
        const QRect mine = w->screen()->geometry();
        const auto fullScreen = [&] {
            return x.atoms(id, "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_FULLSCREEN"));
        };
        ASSERT_TRUE(waitFor([&] { return x.place(id) == mine && fullScreen(); })) << "not full screen over its screen";
        if (fullScreenTakenOff) {
            x.askState(id, false, "_NET_WM_STATE_FULLSCREEN");
            ASSERT_TRUE(waitFor([&] { return !fullScreen(); }));
        }
        WindowSystemWord places(w->windowHandle());
        ASSERT_TRUE(xdotool({"windowmove", QString::number(id), QString::number(mine.right() + 101), "100"}));
        ASSERT_TRUE(waitFor([&] { return places.said.size() > places.said.count(mine); }))
            << "the window was not moved";
        EXPECT_TRUE(waitFor([&] { return x.place(id) == mine && w->geometry() == mine && fullScreen(); }))
            << "left at " << x.place(id).x() << "," << x.place(id).y() << " " << x.place(id).width() << "x"
            << x.place(id).height() << (fullScreen() ? ", full screen" : ", not full screen");
        EXPECT_TRUE(w->windowState().testFlag(Qt::WindowFullScreen));
        overlay.hide();
    }
}

