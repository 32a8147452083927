#pragma once
// The ring of a countdown dial, shared by the break dial and the workspace's stage card:
// a faint full track and, over it, an arc from the top running clockwise for `progress`
// of the circle, coloured by stops that run clockwise from the top.
#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QRectF>

class QPainter;

namespace WFDialArc {
struct Look {
    qreal lineWidth = 8;
    QColor track;
    QGradientStops clockwise;  // position 0 at the top, 1 after a full turn
};
void paint(QPainter &p, const QRectF &ring, qreal progress, const Look &look);

// The same ring computed pixel by pixel into a transparent image of `ringDiameter`
// plus the line's width and a pixel of margin on each side, at `dpr` device pixels
// per point. A small dial that changes every second is cheaper this way than
// through the painter, whose thick antialiased strokes are filled on worker threads.
// Draw it with its centre on the ring's centre. An opaque `background` fills the
// image under the ring.
QImage image(qreal ringDiameter, qreal progress, const Look &look, qreal dpr,
             const QColor &background = Qt::transparent);
// The same into `into`, whose memory is kept when it already has the size.
void render(QImage &into, qreal ringDiameter, qreal progress, const Look &look, qreal dpr,
            const QColor &background = Qt::transparent);
}  // namespace WFDialArc
