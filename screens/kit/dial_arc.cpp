#include "screens/kit/dial_arc.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPen>

namespace WFDialArc {
void paint(QPainter &p, const QRectF &ring, qreal progress, const Look &look) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.track, look.lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    // A conical gradient turns anticlockwise from its angle: clockwise stops are mirrored.
    QConicalGradient sweep(ring.center(), 90);
    for (const QGradientStop &s : look.clockwise) sweep.setColorAt(1 - s.first, s.second);
    p.setPen(QPen(QBrush(sweep), look.lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -qRound(qBound<qreal>(0, progress, 1) * 360 * 16));
    p.restore();
}
}  // namespace WFDialArc
