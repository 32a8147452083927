#pragma once

#include "platform/x11input/input_sources.h"

#include <QByteArray>

struct _XDisplay;
struct xcb_connection_t;

// Counts XInput2 raw key-press events on the root window of its own display
// connection. Events are drained each time the count is read.
class X11KeyDownCounter final : public KeyDownCounter {
public:
    // Nothing when the display can't be opened or has no XInput 2.
    static std::unique_ptr<X11KeyDownCounter> open(const QByteArray &displayName, QString *error = nullptr);
    ~X11KeyDownCounter() override;
    quint32 keyDownCount() override;

private:
    X11KeyDownCounter(_XDisplay *d, int opcode) : display_(d), xiOpcode_(opcode) {}
    _XDisplay *display_;
    int xiOpcode_;
    quint32 count_ = 0;
};

// Reads _NET_ACTIVE_WINDOW, then that window's WM_CLASS (or its _NET_WM_PID's
// executable) over its own XCB connection; errors come back as empty replies.
// The answer is kept until the server tells of a change to those properties (on
// the root or the active window), so a tick with nothing new asks the server nothing.
class X11FrontmostApp final : public FrontmostApp {
public:
    static std::unique_ptr<X11FrontmostApp> open(const QByteArray &displayName, QString *error = nullptr);
    ~X11FrontmostApp() override;
    std::optional<QString> frontmostAppId() override;

private:
    explicit X11FrontmostApp(xcb_connection_t *c);
    // Takes the change notices the server has sent; true when one touches the answer.
    bool changed();
    std::optional<QString> read();
    xcb_connection_t *conn_;
    quint32 root_ = 0;
    quint32 activeAtom_ = 0, pidAtom_ = 0;
    bool known_ = false;
    std::optional<QString> answer_;
};

// The name of the executable of a process ("/proc/<pid>/exe"), lower-cased.
std::optional<QString> executableNameOfPid(qint64 pid);
// The class of a WM_CLASS value ("instance\0class\0"), lower-cased; the
// instance when the class is empty; nothing when both are.
std::optional<QString> classOfWmClass(const QByteArray &wmClass);
