#include "screens/overlay.h"

#include "ports/app_actions.h"
#include "platform/core/heap_trim.h"
#include "kit/glow.h"
#include "screens/overlay_view.h"
#include "screens/side_screen.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <utility>

KeyWindow::KeyWindow(QWidget *content)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), content_(content) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Wrenfield"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void KeyWindow::showEvent(QShowEvent *) {
    if (QWindow *native = windowHandle()) native->installEventFilter(this);
}

void KeyWindow::place(QScreen *screen) {
    screen_ = screen;
    setScreen(screen);
    putBack();
    shown_ = screen->geometry();
    setWindowState(windowState() | Qt::WindowFullScreen);
    // A resolution change: over the new geometry at once (the overlay is made again
    // for the new set of displays a little later).
    connect(screen, &QScreen::geometryChanged, this, &KeyWindow::putBack);
}

void KeyWindow::putBack() {
    if (!screen_) return;  // its display went
    const QRect whole = screen_->geometry();
    setFixedSize(whole.size());  // no resizing by the window manager
    setGeometry(whole);
    if (isVisible()) fullScreenDue_ = true;
}

void KeyWindow::askFullScreenAgain() {
    if (!fullScreenDue_ || !held_ || !screen_ || shown_ != screen_->geometry() ||
        windowState().testFlag(Qt::WindowFullScreen))
        return;
    fullScreenDue_ = false;
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void KeyWindow::keepInPlace() {
    if (!held_ || !screen_) return;
    if (shown_ == screen_->geometry()) {
        putBacks_ = 0;
        // Out of the event that told, as the window manager's word on its state may follow.
        QMetaObject::invokeMethod(this, &KeyWindow::askFullScreenAgain, Qt::QueuedConnection);
        return;
    }
    // Out of the event that told: a move and a resize of one change come one after the other.
    if (!putBackDue_) QMetaObject::invokeMethod(this, &KeyWindow::putBackNow, Qt::QueuedConnection);
    putBackDue_ = true;
}

void KeyWindow::putBackNow() {
    putBackDue_ = false;
    // Its display may have gone meanwhile, or the window come back by itself.
    if (!screen_ || shown_ == screen_->geometry() || putBacks_ > kMostPutBacks) return;
    if (putBacks_++ == kMostPutBacks) {
        emit leftWhereKept(shown_);
        return;
    }
    putBack();
    emit putBackFromOutside();
}

bool KeyWindow::lost() const {
    return wasOnScreen_ && isVisible() && (!windowHandle() || !windowHandle()->isExposed());
}

bool KeyWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched != windowHandle()) return false;
    // The native window's moves and resizes are the window system's word of where it is.
    if (event->type() == QEvent::Move) {
        shown_.moveTopLeft(static_cast<QMoveEvent *>(event)->pos());
        keepInPlace();
    } else if (event->type() == QEvent::Resize) {
        shown_.setSize(static_cast<QResizeEvent *>(event)->size());
        keepInPlace();
    }
    // Another program destroying or unmapping the native window takes it off the
    // screen: the window system's last word about it is that it is no longer exposed.
    if (event->type() == QEvent::Expose) {
        if (windowHandle()->isExposed()) {
            if (!wasOnScreen_) {
                wasOnScreen_ = true;
                emit cameOnScreen();
            }
        } else if (lost()) {
            emit gone();
        }
    }
    return false;
}

void KeyWindow::closeEvent(QCloseEvent *event) {
    // Only the window manager's close is refused: quitting closes every window
    // (and stops when one refuses).
    if (held_ && event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

Overlay::Overlay(AppActions &app, const Clock &clock, Opener &links, HeapTrim *heap)
    : app_(app), clock_(clock), links_(links), heap_(heap) {}

Overlay::~Overlay() { hide(); }

OverlayView *Overlay::view() const {
    if (windows_.isEmpty() || !windows_.first()) return nullptr;
    return static_cast<OverlayView *>(windows_.first()->content());
}

KeyWindow *Overlay::makeWindow(QScreen *s, bool main) {
    QWidget *content = main ? static_cast<QWidget *>(new OverlayView(app_.brain(), app_, clock_, links_, false))
                            : static_cast<QWidget *>(new SideScreen(app_.brain()));
    auto *w = new KeyWindow(content);
    w->setHeld(true);
    // The keyboard belongs to the main window: an away screen put up (or made again)
    // asks the window manager not to hand it the focus.
    if (!main) w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->place(s);
    // Mapped by the window manager on top of what was there: the windows meant to stay
    // above the screens come forward again.
    connect(w, &KeyWindow::cameOnScreen, this, &Overlay::raised);
    // Said once a break: a program that keeps moving the window would fill the error stream.
    connect(w, &KeyWindow::putBackFromOutside, this, [this] {
        if (std::exchange(saidPutBack_, true)) return;
        std::fprintf(stderr,
                     "wrenfield: a break window was moved or resized from outside; it is back over its screen\n");
    });
    connect(w, &KeyWindow::leftWhereKept, this, [this](QRect at) {
        if (std::exchange(saidLeft_, true)) return;
        std::fprintf(stderr,
                     "wrenfield: the window manager keeps a break window at %d,%d %dx%d, off its screen; it is left "
                     "there\n",
                     at.x(), at.y(), at.width(), at.height());
    });
    // Made again once gone, out of the event that told.
    connect(w, &KeyWindow::gone, this, [this, w] {
        QMetaObject::invokeMethod(
            this,
            [this, going = QPointer<KeyWindow>(w)] {
                const qsizetype i = windows_.indexOf(going);
                if (going && i >= 0 && going->lost()) replace(i);
            },
            Qt::QueuedConnection);
    });
    return w;
}

void Overlay::replace(qsizetype i) {
    QScreen *s = screens_.value(i);
    if (!s) {  // its display went too: the rebuild after a display change makes the set anew
        rebuild();
        return;
    }
    if (KeyWindow *old = windows_[i]) {
        old->setHeld(false);
        old->hide();
        old->deleteLater();
    }
    std::fprintf(stderr, "wrenfield: a break window was taken off the screen from outside; it is back\n");
    KeyWindow *w = makeWindow(s, i == 0);
    windows_[i] = w;
    w->show();
    w->raise();
    if (i == 0) w->activateWindow();
    emit raised();
}

void Overlay::show() {
    if (!windows_.isEmpty()) {
        for (qsizetype i = 0; i < windows_.size(); ++i) {
            KeyWindow *w = windows_[i];
            if (!w || w->lost()) {
                replace(i);
                continue;
            }
            if (!w->isVisible()) w->show();
            w->putBack();
        }
        if (KeyWindow *w = windows_.first()) {
            w->raise();
            w->activateWindow();
        }
        emit raised();
        return;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        std::fprintf(stderr, "wrenfield: no display to put the break screen on\n");
        return;
    }
    QScreen *main = screens.first();
    for (QScreen *s : screens) {
        const qint64 best = qint64(main->geometry().width()) * main->geometry().height();
        const qint64 area = qint64(s->geometry().width()) * s->geometry().height();
        if (best < area) main = s;
    }
    for (QScreen *s : screens) {
        KeyWindow *w = makeWindow(s, s == main);
        if (s == main) {
            windows_.prepend(w);
            screens_.prepend(s);
        } else {
            windows_.append(w);
            screens_.append(s);
        }
        w->show();
        w->raise();
    }
    if (KeyWindow *first = windows_.first()) {
        first->raise();
        first->activateWindow();
    }
    emit raised();
}

void Overlay::hide() {
    const auto windows = windows_;
    windows_.clear();
    screens_.clear();
    saidPutBack_ = saidLeft_ = false;
    for (const QPointer<KeyWindow> &w : windows) {
        if (!w) continue;
        w->setHeld(false);
        w->hide();
        w->close();
        w->deleteLater();
    }
    releaseMemory(windows);
    if (!windows.isEmpty()) emit lowered();
}

void Overlay::releaseMemory(const QList<QPointer<KeyWindow>> &going) {
    WFGlow::clearCache();
    QPixmapCache::clear();
    if (!heap_) return;
    // The windows (and the views' tile images) are freed later, out of the event that hid
    // them, and the most of a window (its private part, its backing store) only after its
    // `destroyed`: the heap is trimmed at the event loop's turn after the last is gone.
    auto left = std::make_shared<int>(0);
    for (const QPointer<KeyWindow> &w : going) {
        if (!w) continue;
        ++*left;
        QObject::connect(w, &QObject::destroyed, &trimGuard_, [this, left] {
            if (--*left == 0)
                QMetaObject::invokeMethod(
                    &trimGuard_,
                    [this] { heap_->release(); },
                    Qt::QueuedConnection);
        });
    }
}
