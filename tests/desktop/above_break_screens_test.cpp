// Runs under a private Xvfb (run_under_xvfb.sh) with a real window manager
// (openbox): a window shown above the break screens stays above them in the
// window manager's stacking order, also after the break screens raise
// themselves again, and so does one shown before they came up; shown without
// them it gets no above state.
#include "app/desktop/above_break_screens.h"
#include "screens/overlay.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/openbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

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
};

QWidget *settingsLike() {
    auto *w = new QWidget(nullptr, Qt::Window);
    w->setWindowTitle(QStringLiteral("Wrenfield Settings"));
    w->resize(880, 640);
    return w;
}

}  // namespace

TEST(AboveBreakScreens, StaysOverTheBreakScreensAlsoAfterTheyRaiseAgain) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";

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
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";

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
    EXPECT_TRUE(keeper.above());

    // Once the screens go, the settings are an ordinary window again, not above
    // every other one for the rest of the day.
    overlay.hide();
    EXPECT_TRUE(waitFor([&] { return !x.isAboveState(id); })) << "left above the other windows";
    EXPECT_FALSE(keeper.above());
    ASSERT_TRUE(settings->isVisible());
    overlay.show();
    ASSERT_FALSE(overlay.windows().isEmpty());
    EXPECT_TRUE(waitFor([&] { return x.isAboveState(id); })) << "not above the screens when they came up again";

    // A settings window the user closed stays closed when the screens come up again.
    settings->close();
    overlay.show();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_FALSE(keeper.above());
    overlay.hide();
}

TEST(AboveBreakScreens, ShownWithoutABreakHasNoAboveState) {
    X x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    Openbox wm;
    ASSERT_TRUE(wm.start()) << "openbox did not start";

    AboveBreakScreens keeper;
    std::unique_ptr<QWidget> settings(settingsLike());
    keeper.show(settings.get(), false);
    const auto id = xcb_window_t(settings->winId());
    ASSERT_TRUE(waitFor([&] { return x.stacking().contains(id); })) << "not managed";
    // Clearing the level passes through setting it: the manager may be seen between the two.
    EXPECT_TRUE(waitFor([&] { return !x.isAboveState(id); })) << "left above the other windows";
    EXPECT_FALSE(keeper.above());
}
