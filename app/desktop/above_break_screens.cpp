#include "app/desktop/above_break_screens.h"

#include <QGuiApplication>
#include <QWindow>

namespace {
void toFront(QWidget *w) {
    w->raise();
    w->activateWindow();
}
}  // namespace

void AboveBreakScreens::show(QWidget *window, bool above) {
    window_ = window;
    above_ = above;
    if (!window) return;
    // A hidden window is mapped with the level it is given now.
    if (QWindow *handle = window->windowHandle(); handle && !window->isVisible())
        handle->setFlag(Qt::WindowStaysOnTopHint, above);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    // On the mapped window, so the window manager is told. Mapping again keeps an
    // above state left from an earlier show while the handle no longer has the
    // hint, so clearing it goes through setting it: the change reaches the manager.
    if (QWindow *handle = window->windowHandle()) {
        if (!above) handle->setFlag(Qt::WindowStaysOnTopHint, true);
        handle->setFlag(Qt::WindowStaysOnTopHint, above);
    }
    toFront(window);
    followFocus_ = above;
}

AboveBreakScreens::AboveBreakScreens(QObject *parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!followFocus_ || !focus || (window_ && focus == window_->windowHandle())) return;
        followFocus_ = false;
        if (above()) toFront(window_);
    });
}

void AboveBreakScreens::overlayRaised() {
    // The user opened the window before the screens came up (the first evening's
    // settings, opened a moment before the day locked): it goes above them now.
    if (!window_ || !window_->isVisible() || window_->isMinimized()) return;
    if (!above_) {
        above_ = true;
        if (QWindow *handle = window_->windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    toFront(window_);
    followFocus_ = true;
}

void AboveBreakScreens::overlayLowered() {
    followFocus_ = false;
    if (!above_) return;
    above_ = false;
    if (window_)
        if (QWindow *handle = window_->windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, false);
}
