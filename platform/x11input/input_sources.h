#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

// A global count of key presses since the source was opened. Only the count is
// kept: which keys were pressed is never read or stored. The count wraps
// around at 2^32 like any unsigned 32-bit counter.
class KeyDownCounter {
public:
    virtual ~KeyDownCounter() = default;
    virtual quint32 keyDownCount() = 0;
};

// The identifier of the application in front: on X11 the lower-cased class of
// the active window's WM_CLASS, or its executable's name when it has none.
class FrontmostApp {
public:
    virtual ~FrontmostApp() = default;
    virtual std::optional<QString> frontmostAppId() = 0;
};

// The input sources of this session. Where the session can't give them (a
// Wayland session, no X display, no XInput2), both are inert stand-ins that
// count nothing and see no application, and `unavailableReason` says why.
struct InputSources {
    std::unique_ptr<KeyDownCounter> keys;
    std::unique_ptr<FrontmostApp> front;
    QString unavailableReason;  // empty when both sources are live

    bool available() const { return unavailableReason.isEmpty(); }
};

// Opens the sources of the running desktop session: X11 when the session is
// X11 (DISPLAY set, not a Wayland session), otherwise the inert stand-ins.
InputSources openSystemInputSources();

// The inert stand-ins, with the reason they stand in.
InputSources unavailableInputSources(const QString &reason);
