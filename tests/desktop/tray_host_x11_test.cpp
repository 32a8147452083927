// The line that no tray shows the status item, on a private X server
// (run_under_xvfb.sh) with no session bus: the tray is an XEmbed one, the
// selection a panel's notification area takes. A tray there before the
// program, or one that comes up a moment after it (a panel late at login),
// takes the status item's icon and nothing is said; without one by the end of
// the grace the line is said.

#include "platform/tray/tray_host_notice.h"
#include "platform/tray/tray_status_item.h"
#include "support/fake_scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// A tray of the test's own: it takes the tray selection of screen 0 and
// announces it, as a panel does, and hears the icons that ask to dock.
struct XEmbedTray {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = 0;

    ~XEmbedTray() { xcb_disconnect(c); }
    xcb_atom_t atom(const char *name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void comeUp() {
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = window;
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&manager));
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it all
    }
    // Whether an icon asked this tray to dock it (the tray opcode's client message).
    bool askedToDock() {
        const xcb_atom_t opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<xcb_client_message_event_t *>(e)->type == opcode)
                asked_ = true;
            free(e);
        }
        return asked_;
    }

private:
    bool asked_ = false;
};

bool waitFor(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(TrayHostNoticeX11, ATrayThatComesUpWithinTheGraceTakesTheIconAndNothingIsSaid) {
    const double grace = TrayHostNotice::kGraceSeconds;
    const struct {
        const char *what;
        std::optional<double> trayAfter;  // seconds after the start (0: before it); none: never
        bool said;
    } rows[] = {
        {"no tray", std::nullopt, true},
        {"a tray before the program", 0, false},
        {"a tray a moment after", 2, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(waitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); })) << "the last row's tray is still seen";
        XEmbedTray tray;
        if (r.trayAfter == 0.0) tray.comeUp();
        ManualClock clock;
        FakeScheduler scheduler(clock);
        testing::internal::CaptureStderr();
        {
            TrayStatusItem item;
            TrayHostNotice notice(scheduler, [&item] { return item.hostShows(); });
            notice.start();
            if (r.trayAfter > 0.0) {
                scheduler.advance(*r.trayAfter);
                tray.comeUp();
            }
            if (r.trayAfter) {
                EXPECT_TRUE(waitFor([&] { return tray.askedToDock(); })) << "the icon never asked the tray";
            }
            scheduler.advance(grace);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find(TrayHostNotice::text().toStdString()) != std::string::npos, r.said) << said;
    }
}
