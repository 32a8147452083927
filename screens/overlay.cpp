#include "screens/overlay.h"

#include "ports/app_actions.h"
#include "platform/core/heap_trim.h"
#include "kit/glow.h"
#include "screens/overlay_view.h"
#include "screens/side_screen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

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

void KeyWindow::closeEvent(QCloseEvent *event) {
    // Only the window manager's close is refused: quitting closes every window
    // (and stops when one refuses).
    if (held_ && event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

Overlay::Overlay(AppActions &app, const Clock &clock, HeapTrim *heap) : app_(app), clock_(clock), heap_(heap) {}

Overlay::~Overlay() { hide(); }

OverlayView *Overlay::view() const {
    if (windows_.isEmpty() || !windows_.first()) return nullptr;
    return static_cast<OverlayView *>(windows_.first()->content());
}

void Overlay::show() {
    if (!windows_.isEmpty()) {
        for (KeyWindow *w : std::as_const(windows_))
            if (w && !w->isVisible()) w->show();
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
        QWidget *content = s == main ? static_cast<QWidget *>(new OverlayView(app_.brain(), app_, clock_, false))
                                     : static_cast<QWidget *>(new SideScreen(app_.brain()));
        auto *w = new KeyWindow(content);
        w->setHeld(true);
        w->setScreen(s);
        w->setGeometry(s->geometry());
        if (s == main)
            windows_.prepend(w);
        else
            windows_.append(w);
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
    for (const QPointer<KeyWindow> &w : windows) {
        if (!w) continue;
        w->setHeld(false);
        w->hide();
        w->close();
        w->deleteLater();
    }
    releaseMemory(windows);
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
