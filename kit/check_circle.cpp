#include "kit/check_circle.h"

#include "kit/symbols.h"
#include "kit/theme.h"

#include <QPainter>
#include <QtMath>

namespace WFCheckCircle {
void paint(QPainter &p, QPointF center, const Look &look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = look.diameter / 2;
    const QRectF box(center.x() - r, center.y() - r, look.diameter, look.diameter);
    if (look.ticked) {
        p.setPen(Qt::NoPen);
        p.setBrush(WFTheme::mint);
        p.drawEllipse(box);
    }
    // The ring lies just inside the circle's edge.
    const qreal half = look.ringWidth / 2;
    p.setPen(QPen(look.ticked ? WFTheme::mint : WFTheme::white(0.28), look.ringWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box.adjusted(half, half, -half, -half));
    if (look.ticked) WFSymbol::draw(p, QStringLiteral("checkmark"), center, look.checkSize, Qt::black);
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
    const int side = qCeil(look_.diameter);
    return QSize(side, side);
}

void CheckCircle::paintEvent(QPaintEvent *) {
    QPainter p(this);
    WFCheckCircle::paint(p, QRectF(rect()).center(), look_);
}
