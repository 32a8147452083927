/*
 * Paints a capsule that fills with coral while it is held, and runs the given action once the hold
 * has lasted long enough. The whole widget is one painted button of the hold kind: PaintedButtons
 * watches the mouse and keys, times the hold and calls back. Painting keeps no state of its own
 * but asks that helper whether a hold is on and how full it is.
 */
#include "kit/hold_to_unlock.h"

#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
const QString kHold = QStringLiteral("unlock");
}

// The clock is kept by address, so it must outlive the widget. placeHold() is called here because
// a hidden widget gets its resize event when it is shown, and until then the button would have no
// rectangle.
HoldToUnlock::HoldToUnlock(const Clock &clock, std::function<void()> action, const QString &label, QWidget *parent)
    : QWidget(parent),
      action_(std::move(action)),
      label_(label),
      buttons_(
          this,
          [this](const PaintedButton &) {
              if (action_) action_();
          },
          &clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    placeHold();
}

QSize HoldToUnlock::sizeHint() const { return QSize(int(fullWidth), int(height)); }

void HoldToUnlock::placeHold() {
    buttons_.set({PaintedButton{
        .name = kHold, .rect = QRectF(rect()), .accessibleName = label_, .kind = PaintedButton::Kind::hold}});
}

void HoldToUnlock::resizeEvent(QResizeEvent *) { placeHold(); }

// Half way through the hold this is 270 × 0.5 = 135 pixels.
qreal HoldToUnlock::fillWidth() const { return fullWidth * buttons_.holdFill(kHold); }

void HoldToUnlock::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, fullWidth, height);
    QPainterPath capsule;
    capsule.addRoundedRect(r, height / 2, height / 2);
    p.setClipPath(capsule);
    p.fillPath(capsule, WFTheme::white(0.05));
    const qreal w = fillWidth();
    if (w > 0) {
        QPainterPath fill;
        // While the fill is narrower than the capsule is high, its horizontal corner radius is
        // half its own width: 5 at a width of 10.
        fill.addRoundedRect(QRectF(0, 0, w, height), qMin(height, w) / 2, height / 2);
        p.fillPath(fill, WFTheme::alpha(WFTheme::coral, 0.48));
    }
    const bool pressing_ = pressing();
    const QColor fg = WFTheme::white(pressing_ ? 0.95 : 0.52);
    const QString sym = pressing_ ? QStringLiteral("lock.open.rotation") : QStringLiteral("lock.fill");
    const QString text = pressing_ ? QStringLiteral("Keep holding\u2026") : label_;
    const QFont tf = WFFont::rounded(12.5, WFFont::Medium);
    const WFText::Block tb = WFText::measure(text, tf);
    const QSizeF ic = WFSymbol::extent(sym, 11);
    const qreal total = ic.width() + 6 + tb.width;
    qreal x = r.center().x() - total / 2;
    WFSymbol::draw(p, sym, QPointF(x + ic.width() / 2, r.center().y()), 11, fg);
    x += ic.width() + 6;
    WFText::draw(p, QPointF(x, r.center().y() - tb.height / 2), 0, text, tf, fg);
    p.setClipping(false);
    p.setPen(QPen(WFTheme::white(0.09), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), height / 2 - 0.5, height / 2 - 0.5);
    buttons_.paintFocus(p);
}
