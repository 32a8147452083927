#pragma once
// What the window system says of a native window's place; and, as a window manager that
// will not let go, the place it answers each move with, never saying the window moved.

#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QWindow>

#include <optional>

struct WindowSystemWord : QObject {
    QWindow *native;
    QList<QRect> said;             // each report: where the window is now
    std::optional<QRect> keepsAt;  // answers every move with this place
    int refused = 0;
    explicit WindowSystemWord(QWindow *w) : native(w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::Move && e->type() != QEvent::Resize) return false;
        if (!keepsAt || native->geometry() == *keepsAt || refused == 100) {
            said << native->geometry();
            return false;
        }
        ++refused;
        QMetaObject::invokeMethod(
            this, [this] { native->setGeometry(*keepsAt); }, Qt::QueuedConnection);
        return true;
    }
};
