#include "platform/idle/idle_time.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QtGlobal>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/scrnsaver.h>

namespace {
// A D-Bus question that goes unanswered must not hold the tick for long.
constexpr int kDBusTimeoutMs = 200;
// After this many failed asks the D-Bus route is given up for the run.
constexpr int kDBusGiveUp = 3;
// Without input the X server's answer is taken again at least this often.
constexpr qint64 kX11RenewMs = 10000;

// Selects raw key, button and motion events of every device on the root window, so
// that input shows as queued events; false without XInput 2.
bool selectRawInput(Display *dpy) {
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(dpy, &major, &minor) != Success)
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    return XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1) == Success;
}

// Takes the queued events without waiting; true when there were any.
bool takeQueued(Display *dpy) {
    bool any = false;
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        any = true;
    }
    return any;
}

// Asks a desktop service for its idle time in milliseconds (the reply's
// integer type differs by desktop); nothing when it does not answer.
template <class Millis>
std::optional<double> askIdleMillis(const QDBusConnection &bus, const char *service, const char *path,
                                    const char *iface, const char *method) {
    const QDBusReply<Millis> r =
        bus.call(QDBusMessage::createMethodCall(service, path, iface, method), QDBus::Block, kDBusTimeoutMs);
    if (!r.isValid()) return std::nullopt;
    return double(r.value()) / 1000.0;
}
}  // namespace

DesktopIdleTime::DesktopIdleTime(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

DesktopIdleTime::~DesktopIdleTime() {
    if (display_) XCloseDisplay(static_cast<Display *>(display_));
}

std::optional<double> DesktopIdleTime::secondsSinceInput() const {
    if (auto s = fromX11()) {
        source_ = Source::X11;
        return s;
    }
    return fromDBus();
}

std::optional<double> DesktopIdleTime::fromX11() const {
    if (!x11Tried_) {
        x11Tried_ = true;
        // Under Wayland an Xwayland display only sees X clients' input, so its
        // idle time would be wrong; ask the desktop instead.
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
            display_ = XOpenDisplay(nullptr);
            int ev = 0, err = 0;
            x11Ok_ = display_ && XScreenSaverQueryExtension(static_cast<Display *>(display_), &ev, &err);
            rawInput_ = x11Ok_ && selectRawInput(static_cast<Display *>(display_));
        }
    }
    if (!x11Ok_) return std::nullopt;
    auto *dpy = static_cast<Display *>(display_);
    const bool input = rawInput_ && takeQueued(dpy);
    if (rawInput_ && !input && lastX11_ && sinceX11_.isValid() && sinceX11_.elapsed() < kX11RenewMs)
        return *lastX11_ + sinceX11_.elapsed() / 1000.0;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<double> out;
    if (XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info)) out = double(info->idle) / 1000.0;
    XFree(info);
    // Input that came while the answer was on its way is taken now: the server is asked
    // again next time.
    lastX11_ = rawInput_ && takeQueued(dpy) ? std::nullopt : out;
    sinceX11_.start();
    return out;
}

std::optional<double> DesktopIdleTime::fromDBus() const {
    if (dbusFailures_ >= kDBusGiveUp) return std::nullopt;
    if (!bus_.isConnected()) {
        dbusFailures_ = kDBusGiveUp;
        source_ = Source::Unknown;
        return std::nullopt;
    }
    std::optional<double> s;
    // GNOME (Mutter): milliseconds.
    if (source_ != Source::ScreenSaverService) {
        s = askIdleMillis<quint64>(bus_, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                   "org.gnome.Mutter.IdleMonitor", "GetIdletime");
        source_ = Source::GnomeIdleMonitor;
    }
    // KDE Plasma: the session's screen-saver service. Plasma answers in
    // milliseconds, although the interface's older users meant seconds.
    if (!s) {
        s = askIdleMillis<uint>(bus_, "org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver",
                                "GetSessionIdleTime");
        source_ = Source::ScreenSaverService;
    }
    if (s) {
        dbusFailures_ = 0;
        return s;
    }
    ++dbusFailures_;
    source_ = Source::Unknown;
    return std::nullopt;
}
