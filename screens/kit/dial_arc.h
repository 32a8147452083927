#pragma once
// The ring of a countdown dial, shared by the break dial and the workspace's stage card:
// a faint full track and, over it, an arc from the top running clockwise for `progress`
// of the circle, coloured by stops that run clockwise from the top.
#include <QColor>
#include <QGradientStops>
#include <QRectF>

class QPainter;

namespace WFDialArc {
struct Look {
    qreal lineWidth = 8;
    QColor track;
    QGradientStops clockwise;  // position 0 at the top, 1 after a full turn
};
void paint(QPainter &p, const QRectF &ring, qreal progress, const Look &look);
}  // namespace WFDialArc
