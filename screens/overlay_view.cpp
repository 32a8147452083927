/*
 * Every change of the day model or of the picking flag ends in sync(), which asks screen() what to
 * show, has widgetFor() find or make that widget, and swaps it with the one in view. The glow is
 * worked out separately, from the same stage and peek, so ambientTint() and screen() have to agree
 * on which state wins. Painting fetches the backdrop in the current tint and draws either all of
 * it or just the device pixels that need it.
 */
#include "screens/overlay_view.h"

#include "model/brain.h"
#include "platform/opener/opener.h"
#include "screens/break_dial.h"
#include "screens/check_in.h"
#include "screens/day_off_screen.h"
#include "screens/evening_screen.h"
#include "screens/morning_screen.h"
#include "screens/pick_grid.h"
#include "screens/spin_view.h"
#include "kit/theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <vector>

OverlayView::OverlayView(const Brain &b, AppActions &app, const Clock &clock, Opener &links, bool picking,
                         QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock), picking_(picking), links_(links) {
    // Qt no longer clears the area before a paint, so paintEvent has to cover every pixel it is
    // asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&b_, &Brain::stageChanged, this, [this] { sync(); });
    connect(&b_, &Brain::peekChanged, this, [this] { sync(); });
    connect(&b_, &Brain::dayOffReasonChanged, this, [this] { sync(); });
    sync();
}

QString OverlayView::selectedPickCategory() const { return pick_ ? pick_->category() : QStringLiteral("all"); }

// The screens are children of this view, so Qt deletes them with it and the plain pointers need no
// delete.
OverlayView::~OverlayView() = default;

void OverlayView::setPicking(bool on) {
    if (picking_ == on) return;
    // Set before sync(), since screen() reads it. No stage change clears it: left on, the next
    // choosing stage opens on the picker again.
    picking_ = on;
    sync();
}

QColor OverlayView::ambientTint() const {
    const Stage st = b_.stage();
    // The peek is tested first, as in screen(), so a preview during the evening stage is amber,
    // not violet.
    if (b_.peek() || st == Stage::morning) return WFTheme::amber;
    if (st == Stage::evening) return WFTheme::violet;
    if (st == Stage::dayOff) return b_.dayOffReason().isReset() ? WFTheme::mint : WFTheme::violet;
    return WFTheme::mint;
}

OverlayView::Screen OverlayView::screen() const {
    if (b_.peek()) return Screen::morning;
    switch (b_.stage()) {
        case Stage::choosing:
            return picking_ ? Screen::pickGrid : Screen::choosing;
        case Stage::onBreak:
            return Screen::onBreakDial;
        case Stage::breakDone:
            return Screen::doneCheckIn;
        case Stage::morning:
            return Screen::morning;
        case Stage::dayOff:
            return Screen::dayOff;
        case Stage::evening:
            return Screen::evening;
        case Stage::workReady:
        case Stage::working:
        case Stage::workPaused:
            break;
    }
    return Screen::none;
}

QWidget *OverlayView::widgetFor(Screen s) {
    switch (s) {
        case Screen::choosing:
            if (!spin_)
                spin_ = new SpinView(
                    b_, app_, clock_, [this] { setPicking(true); }, this);
            // Done on each sync, not only at creation: backdrop_ may have taken another stage's
            // tint in between.
            spin_->setBackdrop(backdrop());
            return spin_;
        case Screen::pickGrid:
            if (!pick_)
                pick_ = new PickGrid(
                    b_, app_, [this] { setPicking(false); }, this);
            return pick_;
        case Screen::onBreakDial:
            if (!dial_) dial_ = new BreakDial(b_, app_, clock_, this);
            return dial_;
        case Screen::doneCheckIn:
            if (!checkIn_) checkIn_ = new CheckIn(b_, app_, this);
            return checkIn_;
        case Screen::morning:
            if (!morning_) morning_ = new MorningScreen(b_, app_, clock_, *this, this);
            return morning_;
        case Screen::dayOff:
            if (!dayOff_) dayOff_ = new DayOffScreen(b_, app_, clock_, this);
            return dayOff_;
        case Screen::evening:
            if (!evening_) evening_ = new EveningScreen(b_, app_, clock_, *this, this);
            return evening_;
        case Screen::none:
            break;
    }
    return nullptr;
}

void OverlayView::sync() {
    QWidget *next = widgetFor(screen());
    if (next != current_) {
        if (current_) current_->hide();
        current_ = next;
        if (current_) {
            // Sized before it is shown, because resizeEvent reaches only the current screen and a
            // hidden one may still have an old size.
            current_->setGeometry(rect());
            current_->show();
        }
    }
    // Needed even when the screen stays: a new day-off reason can change the tint alone.
    update();
}

void OverlayView::resizeEvent(QResizeEvent *) {
    if (current_) current_->setGeometry(rect());
}

const WFBackdrop &OverlayView::backdrop() {
    const QColor tint = ambientTint();
    if (backdrop_.tint() != tint) backdrop_ = WFBackdrop(WFTheme::canvas, tint);
    return backdrop_;
}

void OverlayView::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    const WFBackdrop &b = backdrop();
    if (e->rect().contains(rect())) {
        b.paint(p, size());
        return;
    }
    // A screen's small repaint (the countdown's second) computes only the rows and
    // columns it covers, as the whole backdrop would have them.
    const qreal dpr = devicePixelRatioF();
    // Rounded outwards to whole device pixels: at a ratio of 1.5, x 101 with width 10 spans 151.5
    // to 166.5, giving columns 151 to 166. The clip to the view keeps the copy below inside the
    // row buffer.
    const int w = qCeil(width() * dpr);
    const QRect part = QRectF(QRectF(e->rect()).topLeft() * dpr, QRectF(e->rect()).size() * dpr)
                           .toAlignedRect()
                           .intersected(QRect(0, 0, w, qCeil(height() * dpr)));
    if (part.isEmpty()) return;
    std::vector<quint32> row(static_cast<size_t>(w));
    QImage piece(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        b.fillRow(row.data(), w, part.top() + y, size(), dpr);
        std::copy_n(row.data() + part.left(), part.width(), reinterpret_cast<quint32 *>(piece.scanLine(y)));
    }
    // With the ratio set, one image pixel lands on one device pixel; without it, a ratio of 2
    // would draw the piece at twice its size.
    piece.setDevicePixelRatio(dpr);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPointF(part.topLeft()) / dpr, piece);
}
