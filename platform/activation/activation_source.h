#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// An application that has just come to the front.
struct Activation {
    QString id;            // lower-cased window class, else the executable's name; empty when neither is known
    QString name;          // the window class as the application writes it ("Firefox"); never a window title
    qint64 pid = 0;        // 0 when the window doesn't say
    bool regular = false;  // a normal or dialog window shown in the taskbar
    quint32 window = 0;    // the window that came to the front (the source's handle for it)
};

// Tells when another application comes to the front and hides applications.
// Main thread only.
class ActivationSource {
public:
    virtual ~ActivationSource() = default;
    // False where the session can't tell activations (no X11 session).
    virtual bool available() const = 0;
    // Starts reporting activations to `onActivate` (once; the source lives as long as the program).
    virtual void start(std::function<void(const Activation &)> onActivate) = 0;
    // Hides every window of the application, as the window manager minimises
    // them. Does nothing when there is no window manager.
    virtual void hide(const Activation &app) = 0;
};
