// Runs under a private Xvfb (run_under_xvfb.sh) with a real window manager
// (openbox): a window shown above the break screens stays above them in the
// window manager's stacking order, also after the break screens raise
// themselves again, and so does one shown before they came up; shown without
// them it gets no above state. The settings and first-run windows stay above
// the morning check-in whichever comes first, also when the window manager
// maps the windows late (it is stopped while the program shows them).
#include "app/desktop/above_break_screens.h"
#include "app/desktop/desktop_windows.h"
#include "screens/overlay.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/openbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <poll.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Runs the event loop until `done` holds (or a generous limit passes).
bool waitFor(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    bool ok = done();
    while (!ok && t.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        ok = done();
    }
    return ok;
}

struct X {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~X() { xcb_disconnect(c); }

    xcb_atom_t atom(const char *name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    QList<xcb_atom_t> list(xcb_window_t w, const char *property, xcb_atom_t type) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(property), type, 0, 1024), nullptr), &free);
        QList<xcb_atom_t> out;
        if (!r) return out;
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) out << v[i];
        return out;
    }
    // The managed windows, bottom to top.
    QList<xcb_window_t> stacking() { return list(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW); }
    bool isAboveState(xcb_window_t w) {
        return list(w, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(atom("_NET_WM_STATE_ABOVE"));
    }
    // True when both are managed and `upper` is stacked over `lower`.
    bool over(xcb_window_t upper, xcb_window_t lower) {
        const auto s = stacking();
        return s.contains(upper) && s.contains(lower) && s.indexOf(upper) > s.indexOf(lower);
    }
    // Returns once the window manager has handled every request sent before the
    // call: it answers a frame-extents request for a window of the test's own by
    // setting a property on it, after what came before it. The program's events
    // are left waiting meanwhile, so the manager has nothing more to do then.
    bool answered() {
        const xcb_window_t probe = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
        xcb_client_message_event_t ask{};
        ask.response_type = XCB_CLIENT_MESSAGE;
        ask.format = 32;
        ask.window = probe;
        ask.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&ask));
        xcb_flush(c);
        QElapsedTimer t;
        t.start();
        bool ok = false;
        while (!ok && t.elapsed() < 10000) {
            pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&ready, 1, 100);
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(e);
                if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == probe &&
                    change->atom == extents)
                    ok = true;
                free(e);
            }
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        return ok;
    }
    // Returns once the window manager has handled every request of the program and
    // the program the events that came back, and what it asked for in answer.
    bool settled() {
        for (int round = 0; round < 2; ++round) {
            QApplication::processEvents();  // the program's requests go out
            if (!answered()) return false;
        }
        QApplication::processEvents();
        return true;
    }
};

// The test's own display with openbox managing its windows.
struct Managed : X {
    Openbox wm;
    bool start() { return !xcb_connection_has_error(c) && wm.start(); }
};

// The window manager stopped while the object lives: what the program shows meanwhile is
// mapped (and stacked) only afterwards, as on a machine too busy to keep up. It is stopped
// idle, with all it was asked done, never while it holds the server (managing a window),
// which would stop the program too.
struct LateWindowManager {
    Openbox &wm;
    bool stopped = false;
    LateWindowManager(X &x, Openbox &o) : wm(o) {
        QApplication::processEvents();
        stopped = x.answered() && ::kill(pid_t(wm.wm.processId()), SIGSTOP) == 0;
    }
    ~LateWindowManager() {
        QApplication::processEvents();  // the program's requests go out first
        if (stopped) ::kill(pid_t(wm.wm.processId()), SIGCONT);
    }
};

QWidget *settingsLike() {
    auto *w = new QWidget(nullptr, Qt::Window);
    w->setWindowTitle(QStringLiteral("Wrenfield Settings"));
    w->resize(880, 640);
    return w;
}

// The program's windows with the break screens, as the program wires them.
struct Desktop {
    ScreenFixture f;
    DesktopWindows windows{f.b(), f.defaults, true, [] { return new QWidget; }, [] { return new QWidget; }};
    std::unique_ptr<Overlay> overlay;

    Desktop() {
        windows.setWelcomeContent([] { return new QWidget; });
        f.b().setStage(Stage::morning);
        overlay = std::make_unique<Overlay>(*f.app, f.clock, f.opener);
        QObject::connect(overlay.get(), &Overlay::raised, [this] { windows.overlayRaised(); });
        QObject::connect(overlay.get(), &Overlay::lowered, [this] { windows.overlayLowered(); });
        windows.setOnClosedAboveScreens([this] {
            if (overlay->isUp()) overlay->show();
        });
    }
    ~Desktop() { overlay->hide(); }
    xcb_window_t cover() const { return xcb_window_t(overlay->windows().first()->winId()); }
};

enum class Kind { settings, firstRun };
struct Row {
    Kind kind;
    bool late;  // the window manager maps the windows late
    std::string name() const {
        return std::string(kind == Kind::settings ? "the settings window" : "the first-run window") +
               (late ? ", the window manager late" : "");
    }
};
const Row kRows[] = {{Kind::settings, false}, {Kind::settings, true}, {Kind::firstRun, false}, {Kind::firstRun, true}};

// Shown the way the program shows it: the settings window as "Set up manually" opens it (the
// first-run window closed, the workspace opened, then the settings), the first-run window
// as the launch before setup does.
QWidget *open(Desktop &d, Kind kind, bool aboveOverlay) {
    if (kind == Kind::firstRun) {
        d.windows.showWelcome(aboveOverlay);
        return d.windows.welcomeWindow();
    }
    d.windows.closeSetupWindows();
    d.windows.showDash();
    d.windows.showSettings(aboveOverlay);
    return d.windows.settingsWindow();
}

// The window is over the check-in in the manager's stacking, above it by state, has the
// keyboard, and stays so once everything asked for has been done.
void expectAboveTheCheckIn(X &x, Desktop &d, QWidget *w) {
    ASSERT_FALSE(d.overlay->windows().isEmpty());
    // The native window now (a window shown again with another level is made anew).
    const auto id = xcb_window_t(w->windowHandle()->winId()), cover = d.cover();
    const auto holds = [&] {
        return x.over(id, cover) && x.isAboveState(id) && QGuiApplication::focusWindow() == w->windowHandle();
    };
    EXPECT_TRUE(waitFor(holds)) << "the check-in buried the window";
    ASSERT_TRUE(x.settled()) << "the window manager did not answer";
    EXPECT_TRUE(holds()) << "the check-in came over the window at last";

    // Closed, it leaves the check-in on top with the keyboard, as it was.
    w->close();
    EXPECT_TRUE(waitFor([&] { return !x.stacking().contains(id); }));
    ASSERT_TRUE(x.settled());
    EXPECT_TRUE(d.overlay->isUp());
    EXPECT_EQ(x.stacking().value(x.stacking().size() - 1), cover) << "the check-in is not on top";
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == d.overlay->windows().first()->windowHandle(); }))
        << "the keyboard did not go back to the check-in";
}
}  // namespace

TEST(AboveBreakScreens, StaysOverTheBreakScreensAlsoAfterTheyRaiseAgain) {
    Managed x;
    ASSERT_TRUE(x.start()) << "no display, or openbox did not start";

    ScreenFixture f;
    f.b().setStage(Stage::onBreak);
    Overlay overlay(*f.app, f.clock, f.opener);
    AboveBreakScreens keeper;
    QObject::connect(&overlay, &Overlay::raised, &keeper, &AboveBreakScreens::overlayRaised);
    overlay.show();
    ASSERT_FALSE(overlay.windows().isEmpty());
    const auto cover = xcb_window_t(overlay.windows().first()->winId());
    ASSERT_TRUE(waitFor([&] { return x.stacking().contains(cover); })) << "break screen not managed";

    std::unique_ptr<QWidget> settings(settingsLike());
    keeper.show(settings.get(), true);
    const auto id = xcb_window_t(settings->winId());
    EXPECT_TRUE(waitFor([&] { return x.over(id, cover); })) << "not above the break screen";
    EXPECT_TRUE(waitFor([&] { return x.isAboveState(id); }));

    // The break ends and the screens show again: they raise themselves, the settings follow.
    overlay.show();
    QApplication::processEvents();
    EXPECT_TRUE(waitFor([&] { return x.over(id, cover); })) << "fell below after the break screens were raised";

    overlay.hide();
}

// The first evening: "Set up manually" opens the settings, then the day locks and the
// evening screen comes up. The settings the user opened stay above it, with the keyboard.
TEST(AboveBreakScreens, AWindowShownBeforeTheScreensCameUpStaysAboveThem) {
    Managed x;
    ASSERT_TRUE(x.start()) << "no display, or openbox did not start";

    AboveBreakScreens keeper;
    std::unique_ptr<QWidget> settings(settingsLike());
    keeper.show(settings.get(), false);
    const auto id = xcb_window_t(settings->winId());
    ASSERT_TRUE(waitFor([&] { return x.stacking().contains(id) && !x.isAboveState(id); })) << "not managed";

    ScreenFixture f;
    f.b().setStage(Stage::evening);
    Overlay overlay(*f.app, f.clock, f.opener);
    QObject::connect(&overlay, &Overlay::raised, &keeper, &AboveBreakScreens::overlayRaised);
    QObject::connect(&overlay, &Overlay::lowered, &keeper, &AboveBreakScreens::overlayLowered);
    overlay.show();
    ASSERT_FALSE(overlay.windows().isEmpty());
    const auto cover = xcb_window_t(overlay.windows().first()->winId());
    ASSERT_TRUE(waitFor([&] { return x.stacking().contains(cover); })) << "evening screen not managed";
    EXPECT_TRUE(waitFor([&] {
        return x.over(id, cover) && x.isAboveState(id) && QGuiApplication::focusWindow() == settings->windowHandle();
    })) << "the evening screen buried the settings";
    EXPECT_TRUE(keeper.above(settings.get()));

    // Once the screens go, the settings are an ordinary window again, not above
    // every other one for the rest of the day.
    overlay.hide();
    EXPECT_TRUE(waitFor([&] { return !x.isAboveState(id); })) << "left above the other windows";
    EXPECT_FALSE(keeper.above(settings.get()));
    ASSERT_TRUE(settings->isVisible());
    overlay.show();
    ASSERT_FALSE(overlay.windows().isEmpty());
    EXPECT_TRUE(waitFor([&] { return x.isAboveState(id); })) << "not above the screens when they came up again";

    // A settings window the user closed stays closed when the screens come up again.
    settings->close();
    overlay.show();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_FALSE(keeper.above(settings.get()));
    overlay.hide();
}

TEST(AboveBreakScreens, ShownWithoutABreakHasNoAboveState) {
    Managed x;
    ASSERT_TRUE(x.start()) << "no display, or openbox did not start";

    AboveBreakScreens keeper;
    std::unique_ptr<QWidget> settings(settingsLike());
    keeper.show(settings.get(), false);
    const auto id = xcb_window_t(settings->winId());
    ASSERT_TRUE(waitFor([&] { return x.stacking().contains(id); })) << "not managed";
    // Clearing the level passes through setting it: the manager may be seen between the two.
    EXPECT_TRUE(waitFor([&] { return !x.isAboveState(id); })) << "left above the other windows";
    EXPECT_FALSE(keeper.above(settings.get()));

    // Shown above (break screens up), then again without them: decided again on each show.
    keeper.show(settings.get(), true);
    EXPECT_TRUE(keeper.above(settings.get()));
    EXPECT_TRUE(waitFor([&] { return x.isAboveState(id); }));
    keeper.show(settings.get(), false);
    EXPECT_FALSE(keeper.above(settings.get()));
    EXPECT_TRUE(waitFor([&] { return !x.isAboveState(id); })) << "left above the other windows";
}

namespace {
// For each row, on a fresh desktop: `setUp`, then `act` (with the window manager stopped
// in the late rows), then the window `act` opened is checked above the check-in.
void eachRow(const std::function<void(X &, Desktop &, Kind)> &setUp,
             const std::function<QWidget *(Desktop &, Kind)> &act) {
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.name());
        Managed x;
        ASSERT_TRUE(x.start()) << "no display, or openbox did not start";
        Desktop d;
        setUp(x, d, row.kind);
        if (::testing::Test::HasFatalFailure()) return;
        QWidget *w = nullptr;
        {
            std::optional<LateWindowManager> late;
            if (row.late) late.emplace(x, x.wm);
            ASSERT_TRUE(!late || late->stopped) << "the window manager did not stop";
            w = act(d, row.kind);
        }
        expectAboveTheCheckIn(x, d, w);
    }
}
}  // namespace

// "Set up manually" opens the settings window, or the launch before setup the first-run
// window; then the morning check-in comes up. However late the window manager maps them,
// the window the user opened stays above it; once closed, the check-in is there.
TEST(AboveBreakScreens, AWindowOpenedBeforeTheMorningCheckInStaysAboveIt) {
    eachRow(
        [](X &x, Desktop &d, Kind kind) {
            if (kind != Kind::settings) return;
            d.windows.showWelcome(false);  // the first-run window the user clicks in, managed
            const auto welcome = xcb_window_t(d.windows.welcomeWindow()->winId());
            ASSERT_TRUE(waitFor([&] { return x.stacking().contains(welcome); }));
        },
        [](Desktop &d, Kind kind) {
            QWidget *w = open(d, kind, d.overlay->isUp());
            d.overlay->show();
            return w;
        });
}

// The check-in is up (started with "--go" before setup); the user opens the first-run
// window (the launcher, the agent's setup file), or, from it, "Set up manually" opens the
// settings: it comes above the check-in, however late it is mapped.
TEST(AboveBreakScreens, AWindowOpenedOverTheMorningCheckInComesAboveIt) {
    eachRow(
        [](X &x, Desktop &d, Kind kind) {
            d.overlay->show();
            ASSERT_FALSE(d.overlay->windows().isEmpty());
            ASSERT_TRUE(waitFor([&] {
                return x.stacking().contains(d.cover()) && d.overlay->windows().first()->windowHandle()->isExposed();
            })) << "the check-in not on screen";
            if (kind != Kind::settings) return;
            d.windows.showWelcome(true);  // the first-run window above the check-in, clicked in
            QWidget *welcome = d.windows.welcomeWindow();
            ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == welcome->windowHandle(); }));
            ASSERT_TRUE(x.settled());
        },
        [](Desktop &d, Kind kind) { return open(d, kind, d.overlay->isUp()); });
}

// The first-run window open and the settings opened beside it (from the menu), then the
// check-in comes up: both stay above it, the one opened last on top with the keyboard;
// closed, the settings leave the first-run window above the check-in with the keyboard.
TEST(AboveBreakScreens, TwoWindowsOpenStayAboveTheCheckInTheLastOpenedOnTop) {
    Managed x;
    ASSERT_TRUE(x.start()) << "no display, or openbox did not start";
    Desktop d;
    d.windows.showWelcome(false);
    d.windows.showSettings(false);
    d.overlay->show();
    ASSERT_FALSE(d.overlay->windows().isEmpty());
    QWidget *welcome = d.windows.welcomeWindow(), *settings = d.windows.settingsWindow();
    const auto first = xcb_window_t(welcome->windowHandle()->winId());
    const auto last = xcb_window_t(settings->windowHandle()->winId());
    const auto holds = [&] {
        return x.over(first, d.cover()) && x.over(last, first) &&
               QGuiApplication::focusWindow() == settings->windowHandle();
    };
    EXPECT_TRUE(waitFor(holds)) << "the check-in buried a window";
    ASSERT_TRUE(x.settled());
    EXPECT_TRUE(holds());

    settings->close();
    EXPECT_TRUE(waitFor([&] {
        return x.over(first, d.cover()) && QGuiApplication::focusWindow() == welcome->windowHandle();
    })) << "the first-run window lost its place";
    ASSERT_TRUE(x.settled());
    EXPECT_TRUE(x.over(first, d.cover()));
}
