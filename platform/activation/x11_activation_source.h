#pragma once

#include "platform/activation/activation_source.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

// Activations on X11, over a connection of its own: woken by the root window's
// PropertyNotify of _NET_ACTIVE_WINDOW (no polling). An application is known by
// its window's WM_CLASS (else its _NET_WM_PID's executable). Hiding sends the
// ICCCM WM_CHANGE_STATE IconicState request for each of the application's
// windows in _NET_CLIENT_LIST; the window manager then sets _NET_WM_STATE_HIDDEN.
// A missing property or an X error reads as empty.
class X11ActivationSource final : public ActivationSource {
public:
    // Nothing when the display can't be opened.
    static std::unique_ptr<X11ActivationSource> open(const QByteArray &displayName, QString *error = nullptr);
    ~X11ActivationSource() override;

    bool available() const override { return true; }
    void start(std::function<void(const Activation &)> onActivate) override;
    void hide(const Activation &app) override;

    // The application of a window (what an activation of it reports).
    Activation applicationOf(quint32 window);

private:
    struct Atoms;
    X11ActivationSource(xcb_connection_t *c);
    void drain();
    void activeWindowChanged();
    bool windowManagerRuns();

    xcb_connection_t *conn_;
    quint32 root_ = 0;
    std::unique_ptr<Atoms> atoms_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const Activation &)> onActivate_;
    QString lastApp_;  // the application last reported, so a switch between its own windows reports nothing
};
