/*
 * Keeps a single warning window and reuses it between warnings. A call to `show` works out the
 * position from the screens connected at that moment, builds the panel and its card if there is
 * none yet, then hands over the texts, moves the panel and raises it. `hide` leaves both widgets
 * alive, so a later `show` has just the values and the place to refresh.
 */
#include "agents/panel/microwave_warning_controller.h"

#include "agents/panel/microwave_warning_view.h"
#include "agents/panel/warning_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

MicrowaveWarningController::MicrowaveWarningController() = default;
MicrowaveWarningController::~MicrowaveWarningController() = default;

namespace {

// Qt returns a null primary screen when none is connected; empty frames stand in for it.
ScreenFrames framesOf(const QScreen *s) {
    return s ? ScreenFrames{s->geometry(), s->availableGeometry()} : ScreenFrames{};
}

QRect placement() {
    QList<ScreenFrames> frames;
    for (const QScreen *s : QGuiApplication::screens()) frames << framesOf(s);
    return warningPanelRect(frames, framesOf(QGuiApplication::primaryScreen()));
}

}  // namespace

void MicrowaveWarningController::show(const QString &headline, const QString &subline, qint64 secondsLeft) {
    const QRect where = placement();
    if (!panel_) {
        panel_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                        Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                                        Qt::X11BypassWindowManagerHint);
        panel_->setObjectName(QStringLiteral("microwaveWarningPanel"));
        panel_->setWindowTitle(QStringLiteral("Wrenfield agent warning"));
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->setAttribute(Qt::WA_TranslucentBackground);
        panel_->setFocusPolicy(Qt::NoFocus);
        auto *layout = new QVBoxLayout(panel_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The panel is the view's parent and deletes it, so `view_` is a plain pointer that stays
        // valid as long as `panel_` lives.
        view_ = new MicrowaveWarningView(secondsLeft, headline, subline, panel_.get());
        layout->addWidget(view_);
    }
    // Each QString becomes a set optional, so an empty headline is drawn empty, not replaced by
    // the default one.
    view_->setValues(secondsLeft, headline, subline);
    panel_->setGeometry(where);
    panel_->show();
    panel_->raise();
}

void MicrowaveWarningController::hide() {
    if (panel_ && panel_->isVisible()) panel_->hide();
}

bool MicrowaveWarningController::isShown() const { return panel_ && panel_->isVisible(); }
