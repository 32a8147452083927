#include "app/desktop/above_break_screens.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace {
void toFront(QWidget *w) {
    w->raise();
    w->activateWindow();
}

void setOnTop(QWidget *w, bool on) {
    if (QWindow *handle = w->windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, on);
}
}  // namespace

AboveBreakScreens::AboveBreakScreens(QObject *parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!followFocus_ || !focus) return;
        const QList<QWidget *> windows = shown();
        for (QWidget *w : windows)
            if (focus == w->windowHandle()) return;
        followFocus_ = false;
        forward();
    });
}

void AboveBreakScreens::show(QWidget *window, bool above) {
    if (!window) return;
    kept_.removeIf([window](const Kept &k) { return !k.window || k.window == window; });
    kept_.append(Kept{window, above});
    window->installEventFilter(this);  // once, however often it is shown
    // A hidden window is mapped with the level it is given now.
    if (!window->isVisible()) setOnTop(window, above);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    // On the mapped window, so the window manager is told. Mapping again keeps an
    // above state left from an earlier show while the handle no longer has the
    // hint, so clearing it goes through setting it: the change reaches the manager.
    if (!above) setOnTop(window, true);
    setOnTop(window, above);
    if (above)
        forward();
    else
        toFront(window);
    followFocus_ = above;
}

void AboveBreakScreens::overlayRaised() {
    // The user opened a window before the screens came up (the first evening's
    // settings, opened a moment before the day locked; the first-run window when
    // the morning check-in starts): it goes above them now.
    bool any = false;
    for (Kept &k : kept_) {
        if (!k.window || !k.window->isVisible() || k.window->isMinimized()) continue;
        any = true;
        if (k.above) continue;
        k.above = true;
        setOnTop(k.window, true);
    }
    if (!any) return;
    forward();
    followFocus_ = true;
}

void AboveBreakScreens::overlayLowered() {
    followFocus_ = false;
    // Every kept window, a minimised one too: brought back later, it is an ordinary window.
    for (Kept &k : kept_) {
        k.above = false;
        if (k.window) setOnTop(k.window, false);
    }
}

// A window closed or minimised is above nothing any more; its next show decides its level.
bool AboveBreakScreens::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Hide) return false;
    for (Kept &k : kept_) {
        if (k.window != watched || !k.above) continue;
        k.above = false;
        emit leftAbove();
    }
    return false;
}

bool AboveBreakScreens::above(const QWidget *window) const {
    for (const Kept &k : kept_)
        if (k.window == window) return k.above && window->isVisible();
    return false;
}

QList<QWidget *> AboveBreakScreens::shown() const {
    QList<QWidget *> windows;
    for (const Kept &k : kept_)
        if (k.above && k.window && k.window->isVisible() && !k.window->isMinimized()) windows << k.window;
    return windows;
}

void AboveBreakScreens::forward() {
    const QList<QWidget *> windows = shown();
    for (QWidget *w : windows) toFront(w);
}
