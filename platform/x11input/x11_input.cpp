/*
 * Supplies two polled inputs on X11: a running total of key presses and a name for the application
 * in front. openSystemInputSources() is the entry point: it turns away sessions where X11 can't
 * answer, then opens the two sources, each with a display connection of its own. Neither source
 * has a thread or callback; events wait on the connection until the next read drains them. When
 * anything fails, the caller gets inert sources and a reason instead of null pointers.
 */
#include "platform/x11input/x11_input.h"

#include <QFileInfo>
#include <QList>

// Xlib and XCB after Qt: their macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The count never moves, so a caller comparing two reads sees no presses.
class NoKeys final : public KeyDownCounter {
public:
    quint32 keyDownCount() override { return 0; }
};

class NoFront final : public FrontmostApp {
public:
    std::optional<QString> frontmostAppId() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<X11KeyDownCounter> X11KeyDownCounter::open(const QByteArray &displayName, QString *error) {
    // A null name makes Xlib fall back to the DISPLAY variable.
    Display *d = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!d) {
        if (error) *error = QStringLiteral("the X display can't be opened");
        return nullptr;
    }
    int opcode = 0, event = 0, err = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &err) || XIQueryVersion(d, &major, &minor) != Success) {
        XCloseDisplay(d);
        if (error) *error = QStringLiteral("the X server has no XInput 2");
        return nullptr;
    }
    // Zeroed first, so the raw key press is the one event type selected.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
    // The selection is only buffered until now; flushing makes counting start at open rather than
    // at the first read.
    XFlush(d);
    return std::unique_ptr<X11KeyDownCounter>(new X11KeyDownCounter(d, opcode));
}

X11KeyDownCounter::~X11KeyDownCounter() { XCloseDisplay(display_); }

quint32 X11KeyDownCounter::keyDownCount() {
    // XNextEvent blocks on an empty queue, so XPending guards each call. With a total of 7 and
    // three presses waiting, the read returns 10; the total is never reset.
    while (XPending(display_) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        XGenericEventCookie *cookie = &ev.xcookie;
        // The event type is in the cookie itself, so XGetEventData, and the freeing it requires,
        // isn't needed.
        if (cookie->type == GenericEvent && cookie->extension == xiOpcode_ && cookie->evtype == XI_RawKeyPress)
            ++count_;  // only counted; the key code is never looked at
    }
    return count_;
}

namespace {

xcb_atom_t internAtom(xcb_connection_t *c, const char *name) {
    // The 0 (only_if_exists) has the server create a missing atom, so XCB_ATOM_NONE here means the
    // request failed.
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// The value of a property, at most 1 KiB of it; empty when missing or on error.
QByteArray readProperty(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    // The length is in 32-bit units: 256 * 4 = 1024 bytes. A property of another type comes back
    // with no value bytes, so it also reads as empty.
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 256), nullptr);
    QByteArray out;
    if (r && r->type != XCB_ATOM_NONE)
        out = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return out;
}

}  // namespace

X11FrontmostApp::X11FrontmostApp(xcb_connection_t *c) : conn_(c) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Only the first screen's root is used; 0 means there is none, and frontmostAppId() then gives
    // no answer.
    root_ = it.rem ? it.data->root : 0;
    activeAtom_ = internAtom(c, "_NET_ACTIVE_WINDOW");
    pidAtom_ = internAtom(c, "_NET_WM_PID");
    // Property changes on the root (a new active window) come as notices on this connection.
    if (root_) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
}

std::unique_ptr<X11FrontmostApp> X11FrontmostApp::open(const QByteArray &displayName, QString *error) {
    xcb_connection_t *c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // xcb_connect reports failure through an error state on a non-null connection, which must
    // still be disconnected.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        if (error) *error = QStringLiteral("the X display can't be opened");
        return nullptr;
    }
    return std::unique_ptr<X11FrontmostApp>(new X11FrontmostApp(c));
}

X11FrontmostApp::~X11FrontmostApp() { xcb_disconnect(conn_); }

std::optional<QString> X11FrontmostApp::frontmostAppId() {
    if (xcb_connection_has_error(conn_) || !root_ || activeAtom_ == XCB_ATOM_NONE) return std::nullopt;
    // Notices are drained before the read, so a change arriving during read() stays queued and
    // causes another read next time. known_ is separate from answer_ because "no application" is
    // an answer worth keeping too.
    if (changed() || !known_) {
        answer_ = read();
        known_ = true;
    }
    return answer_;
}

// Empties the whole queue without blocking, so a burst of notices costs one read.
bool X11FrontmostApp::changed() {
    bool any = false;
    while (xcb_generic_event_t *e = xcb_poll_for_event(conn_)) {
        // Errors (a watched window that is gone) and other events leave the answer as it is.
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *n = reinterpret_cast<const xcb_property_notify_event_t *>(e);
            if (n->window == root_ ? n->atom == activeAtom_ : n->atom == XCB_ATOM_WM_CLASS || n->atom == pidAtom_)
                any = true;
        }
        free(e);
    }
    return any;
}

std::optional<QString> X11FrontmostApp::read() {
    const QByteArray active = readProperty(conn_, root_, activeAtom_, XCB_ATOM_WINDOW);
    // A window id is one 32-bit item, 4 bytes; a missing property gives 0 bytes.
    if (active.size() < 4) return std::nullopt;
    xcb_window_t w = 0;
    memcpy(&w, active.constData(), 4);
    if (w == 0) return std::nullopt;
    // Its class or process can change too (a window names itself after it is shown).
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the class is read, so a change in between still sends a notice. If the
    // window is already gone, the error lands in the event queue, where changed() discards it.
    xcb_change_window_attributes(conn_, w, XCB_CW_EVENT_MASK, &mask);
    if (auto cls = classOfWmClass(readProperty(conn_, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))) return cls;
    if (pidAtom_ == XCB_ATOM_NONE) return std::nullopt;
    const QByteArray pid = readProperty(conn_, w, pidAtom_, XCB_ATOM_CARDINAL);
    if (pid.size() < 4) return std::nullopt;
    quint32 p = 0;
    memcpy(&p, pid.constData(), 4);
    return executableNameOfPid(p);
}

std::optional<QString> classOfWmClass(const QByteArray &wmClass) {
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty tail, giving "xterm" from the
    // class. value() returns an empty array past the end, so input without a NUL falls back to the
    // instance.
    const QList<QByteArray> parts = wmClass.split('\0');
    const QByteArray instance = parts.value(0), cls = parts.value(1);
    const QByteArray pick = cls.isEmpty() ? instance : cls;
    if (pick.isEmpty()) return std::nullopt;
    return QString::fromUtf8(pick).toLower();
}

std::optional<QString> executableNameOfPid(qint64 pid) {
    if (pid <= 0) return std::nullopt;
    // Empty when the process has ended or its link may not be read.
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (target.isEmpty()) return std::nullopt;
    QString name = QFileInfo(target).fileName();
    // Linux adds this suffix to the link once the running program's file is removed or replaced,
    // as an update does: "foo (deleted)" becomes "foo".
    name.remove(QStringLiteral(" (deleted)"));
    if (name.isEmpty()) return std::nullopt;
    return name.toLower();
}

InputSources unavailableInputSources(const QString &reason) {
    return InputSources{std::make_unique<NoKeys>(), std::make_unique<NoFront>(), reason};
}

InputSources openSystemInputSources() {
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    // Tested before DISPLAY, since a Wayland session often sets that too for its X11 compatibility
    // server.
    if (session == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return unavailableInputSources(
            QStringLiteral("This is a Wayland session: key presses and the front application can't be read, "
                           "so the elastic mode never starts a break by itself. It needs an X11 session."));
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return unavailableInputSources(
            QStringLiteral("No X11 display: the elastic mode can't see key presses or the front application."));
    QString error;
    auto keys = X11KeyDownCounter::open(display, &error);
    // Skipped when the key counter failed, so the error keeps the first cause. If only this one
    // fails, returning destroys the counter and closes its display.
    auto front = keys ? X11FrontmostApp::open(display, &error) : nullptr;
    if (!keys || !front)
        return unavailableInputSources(QStringLiteral("The elastic mode can't watch input: %1.").arg(error));
    return InputSources{std::move(keys), std::move(front), QString()};
}
