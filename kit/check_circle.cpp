/*
 * Draws a tick circle in three layers: a mint disc, a ring over it, and the check mark on top. One
 * amount from 0 to 1 drives all three, so a half-made tick is consistent. The widget keeps a look
 * and hands it to the same drawing function.
 */
#include "kit/check_circle.h"

#include "kit/spring.h"
#include "kit/symbols.h"
#include "kit/theme.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace WFCheckCircle {
void paint(QPainter &p, QPointF center, const Look &look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = look.diameter / 2;
    const QRectF box(center.x() - r, center.y() - r, look.diameter, look.diameter);
    // Clamping holds an overshooting amount such as 1.05 at 1.
    const qreal a = look.amount < 0 ? (look.ticked ? 1 : 0) : std::clamp<qreal>(look.amount, 0, 1);
    // The fill and the check mark fade in as the tick comes; the ring turns mint.
    const qreal opacity = p.opacity();
    if (a > 0) {
        // Multiplied by the painter's own opacity, so a circle at amount 0.4 inside a half-faded
        // screen gets 0.2.
        p.setOpacity(opacity * a);
        p.setPen(Qt::NoPen);
        p.setBrush(WFTheme::mint);
        p.drawEllipse(box);
        p.setOpacity(opacity);
    }
    // The ring lies just inside the circle's edge.
    const qreal half = look.ringWidth / 2;
    const QColor off = WFTheme::white(0.28), on = WFTheme::mint;
    const QColor ring = a >= 1 ? on : a <= 0 ? off : WFSpring::between(off, on, a);
    p.setPen(QPen(ring, look.ringWidth));
    p.setBrush(Qt::NoBrush);
    // With a ring 1.8 wide the path moves in by 0.9, keeping the outer edge at the full diameter.
    p.drawEllipse(box.adjusted(half, half, -half, -half));
    if (a > 0) {
        p.setOpacity(opacity * a);
        WFSymbol::draw(p, QStringLiteral("checkmark"), center, look.checkSize, Qt::black);
    }
    p.restore();
}
}  // namespace WFCheckCircle

CheckCircle::CheckCircle(const WFCheckCircle::Look &look, QWidget *parent) : QWidget(parent), look_(look) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void CheckCircle::setTicked(bool ticked) {
    if (look_.ticked == ticked) return;
    look_.ticked = ticked;
    update();
}

QSize CheckCircle::sizeHint() const {
    // Rounded up so a fractional diameter is not cut off: 22.5 asks for 23.
    const int side = qCeil(look_.diameter);
    return QSize(side, side);
}

void CheckCircle::paintEvent(QPaintEvent *) {
    QPainter p(this);
    WFCheckCircle::paint(p, QRectF(rect()).center(), look_);
}
