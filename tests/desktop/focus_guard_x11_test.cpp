// The focus guard on a private X server (run_under_xvfb.sh): windows made here
// with the classes, types and pids of other programs are activated the way a
// user does (xdotool through the window manager, openbox); the blocked
// application's windows are minimised, the rest stay. Without a window
// manager nothing is hidden and nothing fails.

#include "app/desktop/focus_guard.h"
#include "model/brain_fixture.h"
#include "platform/activation/x11_activation_source.h"
#include "platform/opener/recording_opener.h"
#include "support/fake_sounds.h"
#include "tests/support/wait_for.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A client of the test's own: makes windows as other programs would.
struct X {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ~X() { xcb_disconnect(c); }

    xcb_atom_t atom(const char *name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    QList<quint32> property(xcb_window_t w, const char *name, xcb_atom_t type) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), type, 0, 1024), nullptr), &free);
        QList<quint32> out;
        if (!r) return out;
        const auto *v = static_cast<const quint32 *>(xcb_get_property_value(r.get()));
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) out << v[i];
        return out;
    }
    // A mapped top-level window with this class ("instance\0Class\0"), window
    // type (none: normal), pid (0: none) and extra _NET_WM_STATE atoms.
    xcb_window_t window(const QByteArray &cls, const char *type = nullptr, quint32 pid = 0,
                        const char *state = nullptr) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 200, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        if (!cls.isEmpty()) {
            const QByteArray value = cls.toLower() + '\0' + cls + '\0';
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                uint32_t(value.size()), value.constData());
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 9, "A subject");
        if (type) {
            const xcb_atom_t t = atom(type);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &t);
        }
        if (pid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (state) {
            const xcb_atom_t s = atom(state);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &s);
        }
        xcb_map_window(c, w);
        sync();  // made and named before another connection reads it
        return w;
    }
    // A round trip: the server has handled every request sent before.
    void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    bool viewable(xcb_window_t w) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> r(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &free);
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // ICCCM WM_STATE: 1 normal, 3 iconic; 0 when unset.
    quint32 wmState(xcb_window_t w) {
        const auto v = property(w, "WM_STATE", atom("WM_STATE"));
        return v.isEmpty() ? 0 : v.first();
    }
    bool hidden(xcb_window_t w) {
        return wmState(w) == 3 && property(w, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(atom("_NET_WM_STATE_HIDDEN"));
    }
};

// Passes activations on to the guard and keeps them for the test to wait on.
class Recording final : public ActivationSource {
public:
    explicit Recording(ActivationSource &inner) : inner_(inner) {}
    bool available() const override { return inner_.available(); }
    void start(std::function<void(const Activation &)> onActivate) override {
        inner_.start([this, onActivate](const Activation &a) {
            seen << a;
            onActivate(a);
        });
    }
    void hide(const Activation &app) override {
        hides << app.id;
        inner_.hide(app);
    }
    bool saw(quint32 window) const {
        for (const Activation &a : seen)
            if (a.window == window) return true;
        return false;
    }
    QList<Activation> seen;
    QStringList hides;

private:
    ActivationSource &inner_;
};

class FocusGuardX11 : public BrainTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(xcb_connection_has_error(x.c));
        x11 = X11ActivationSource::open(qgetenv("DISPLAY"));
        ASSERT_TRUE(x11);
        recording = std::make_unique<Recording>(*x11);
        store.setBool("focusGuard", true);
        make().setMorningDone(true);
        brain->setStage(Stage::working);
        write("allowlist.json", R"(["allowedapp"])");
        guard = std::make_unique<DesktopFocusGuard>(DesktopFocusGuard::Services{
            *brain, clock, sounds, *recording, opener, QCoreApplication::applicationPid(), {}});
    }
    void TearDown() override {
        if (wm.state() != QProcess::NotRunning) {
            wm.terminate();
            wm.waitForFinished();
        }
    }
    // Openbox runs its start-up command once it manages windows.
    bool startWindowManager() {
        const QString ready = path("wm-ready");
        wm.start(QStringLiteral("openbox"), {"--sm-disable", "--startup", "touch " + ready});
        return wm.waitForStarted() && waitFor([&] { return QFile::exists(ready); });
    }
    bool active(xcb_window_t w) {
        return x.property(x.screen->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value(0) == w;
    }
    bool managed(xcb_window_t w) {
        return x.property(x.screen->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(w) && x.wmState(w) == 1;
    }
    static bool activate(xcb_window_t w) {
        return QProcess::execute(QStringLiteral("xdotool"), {"windowactivate", QString::number(w)}) == 0;
    }

    X x;
    std::unique_ptr<X11ActivationSource> x11;
    std::unique_ptr<Recording> recording;
    FakeSounds sounds;
    RecordingOpener opener;
    std::unique_ptr<DesktopFocusGuard> guard;
    QProcess wm;
};

TEST_F(FocusGuardX11, UnderAWindowManagerTheBlockedAppIsMinimisedAndTheRestStay) {
    ASSERT_TRUE(startWindowManager()) << "openbox did not start";
    // The blocked app's windows first: a window manager may focus each new window.
    const xcb_window_t blocked = x.window("Blockedapp");
    const xcb_window_t blockedToo = x.window("Blockedapp", "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_window_t allowed = x.window("Allowedapp");
    const xcb_window_t dock = x.window("Dockbar", "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t own = x.window("Wrenfield", nullptr, quint32(::getpid()));
    for (xcb_window_t w : {allowed, own, blocked, blockedToo})
        ASSERT_TRUE(waitFor([&] { return managed(w); })) << "not managed: " << w;
    ASSERT_TRUE(waitFor([&] { return x.viewable(dock); }));
    EXPECT_FALSE(x11->applicationOf(dock).regular);
    EXPECT_TRUE(x11->applicationOf(blockedToo).regular);
    // The window manager focuses new windows as it gets to them: the guard starts once that has settled on
    // the program's own window, so no late focus of a blocked window is taken for the user's.
    ASSERT_TRUE(activate(own));
    ASSERT_TRUE(waitFor([&] { return active(own); }));
    guard->start();

    // The allowed app and the program's own window come to the front and stay.
    ASSERT_TRUE(activate(allowed));
    ASSERT_TRUE(waitFor([&] { return recording->saw(allowed); }));
    ASSERT_TRUE(activate(own));
    ASSERT_TRUE(waitFor([&] { return recording->saw(own); }));
    activate(dock);  // a window manager may refuse to focus a dock; either way it stays
    EXPECT_TRUE(recording->hides.isEmpty());

    // The blocked app: both of its windows are minimised by the window manager.
    ASSERT_TRUE(activate(blocked));
    ASSERT_TRUE(waitFor([&] { return x.hidden(blocked) && x.hidden(blockedToo); }))
        << "WM_STATE " << x.wmState(blocked) << ", " << x.wmState(blockedToo);
    EXPECT_EQ(recording->hides, QStringList{"blockedapp"});
    EXPECT_EQ(sounds.played, QStringList{"Funk"});
    EXPECT_EQ(guard->blocked(), QStringLiteral("Blockedapp"));  // the class as written, not the title
    EXPECT_TRUE(recording->seen.last().regular);
    // Requests are handled in order: had the others been asked to hide, they would be by now.
    for (xcb_window_t w : {allowed, own, dock}) EXPECT_FALSE(x.hidden(w)) << w;
    for (xcb_window_t w : {allowed, own}) EXPECT_EQ(x.wmState(w), 1u) << w;
    EXPECT_TRUE(x.viewable(dock));
}

TEST_F(FocusGuardX11, WithoutAWindowManagerNothingIsHiddenAndNothingFails) {
    const xcb_window_t blocked = x.window("Blockedapp");
    ASSERT_TRUE(waitFor([&] { return x.viewable(blocked); }));
    guard->start();
    // Another client names the active window, as no window manager does here.
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, x.screen->root, x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                        1, &blocked);
    xcb_flush(x.c);
    ASSERT_TRUE(waitFor([&] { return recording->saw(blocked); }));
    EXPECT_EQ(recording->hides, QStringList{"blockedapp"});
    x.sync();
    EXPECT_TRUE(x.viewable(blocked));
    EXPECT_EQ(x.wmState(blocked), 0u);
}

TEST_F(FocusGuardX11, AWindowTellsItsApplication) {
    struct Case {
        const char *what;
        QByteArray cls;
        const char *type;
        const char *state;
        QString id, name;
        bool regular;
    };
    const QString exe = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName().toLower();
    const Case cases[] = {
        {"normal, no type", "Firefox", nullptr, nullptr, "firefox", "Firefox", true},
        {"dialog", "Gimp", "_NET_WM_WINDOW_TYPE_DIALOG", nullptr, "gimp", "Gimp", true},
        {"utility", "Gimp", "_NET_WM_WINDOW_TYPE_UTILITY", nullptr, "gimp", "Gimp", false},
        {"notification", "Dunst", "_NET_WM_WINDOW_TYPE_NOTIFICATION", nullptr, "dunst", "Dunst", false},
        {"skips the taskbar", "Tool", nullptr, "_NET_WM_STATE_SKIP_TASKBAR", "tool", "Tool", false},
        {"no class: the pid's executable", QByteArray(), nullptr, nullptr, exe, exe, true},
    };
    for (const Case &c : cases) {
        const xcb_window_t w = x.window(c.cls, c.type, quint32(::getpid()), c.state);
        const Activation a = x11->applicationOf(w);
        EXPECT_EQ(a.id, c.id) << c.what;
        EXPECT_EQ(a.name, c.name) << c.what;
        EXPECT_EQ(a.regular, c.regular) << c.what;
        EXPECT_EQ(a.pid, ::getpid()) << c.what;
    }
}

}  // namespace
