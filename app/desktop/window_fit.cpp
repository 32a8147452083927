/*
 * Keeps windows, frame included, within the usable part of a screen in two passes. Before a window
 * is shown its frame is only estimated, from the margins last measured on another window. After
 * the first exposure an event filter measures the real frame, stores those margins for later
 * windows and corrects the position if needed. Both passes set size and position through the same
 * helper.
 */
#include "app/desktop/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowFit {

namespace {

// The frame the window manager last gave one of our windows.
QMargins &lastFrame() {
    static QMargins margins(0, kTitleBarGuess, 0, 0);
    return margins;
}

QRect availableFor(const QRect &frame) {
    // No screen holds a centre that lies off all of them, for instance after a monitor was
    // unplugged. The result is empty when there is no screen at all, and callers then leave the
    // window alone.
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Gives `w` the frame `to`, whose margins are `margins`. A window's position
// is its frame's (QWidget::move); a minimum size larger than the area yields.
void place(QWidget *w, const QRect &to, const QMargins &margins) {
    const QSize client = to.size().shrunkBy(margins);
    // Lowered before the resize, since a widget can't be made smaller than its minimum size. The
    // lower minimum stays afterwards.
    w->setMinimumSize(w->minimumSize().boundedTo(client));
    w->resize(client);
    w->move(to.topLeft());
}

// Fits a shown window once its frame is known.
class KeepInside final : public QObject {
    Q_OBJECT

public:
    explicit KeepInside(QWidget *w) : QObject(w), w_(w) { w->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == w_ && e->type() == QEvent::Show) {
            // Shown anew: the next exposure brings the frame.
            if (QWindow *handle = w_->windowHandle(); handle && handle != handle_) {
                // The native window can be replaced during the widget's life, so a new handle gets
                // the filter too. The QPointer clears itself when the old one is destroyed.
                handle->installEventFilter(this);
                handle_ = handle;
            }
            awaitingFrame_ = true;
        } else if (watched == handle_ && e->type() == QEvent::Expose && awaitingFrame_ && handle_->isExposed()) {
            // One fit for each showing: later exposures must not pull back a window the user has
            // moved. Cleared before the fit, whose resize may cause another exposure.
            awaitingFrame_ = false;
            fitFramed();
        }
        return false;
    }

private:
    void fitFramed() {
        const QRect frame = w_->frameGeometry();
        const QRect client = w_->geometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom());
        // Margins of zero on all sides tell nothing about a frame, so the earlier estimate is
        // kept.
        if (!margins.isNull()) lastFrame() = margins;
        const QRect available = availableFor(frame);
        if (available.isEmpty()) return;
        const QRect to = inside(frame, available);
        if (to != frame) place(w_, to, margins);
    }

    QWidget *w_;
    QPointer<QWindow> handle_;
    bool awaitingFrame_ = false;
};

}  // namespace

QRect inside(const QRect &frame, const QRect &available) {
    // Shrinking comes first, so pulling one edge in can't push the opposite one out. In an area
    // 1920 wide from 0, a frame at 1500 that is 600 wide ends at 2099; moved to end at 1919, it
    // starts at 1320.
    QRect r(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (r.right() > available.right()) r.moveRight(available.right());
    if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

void centre(QWidget *w) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = lastFrame();
    QRect frame(QPoint(0, 0), w->size().grownBy(margins).boundedTo(available.size()));
    frame.moveCenter(available.center());
    place(w, frame, margins);
}

void fitRestored(QWidget *w) {
    const QMargins margins = lastFrame();
    // Built from the client area because an unshown window has no measured frame yet.
    const QRect frame = w->geometry().marginsAdded(margins);
    const QRect available = availableFor(frame);
    if (available.isEmpty()) return;
    const QRect to = inside(frame, available);
    if (to != frame) place(w, to, margins);
}

void keepInside(QWidget *w) { new KeepInside(w); }

}  // namespace WindowFit

#include "window_fit.moc"
