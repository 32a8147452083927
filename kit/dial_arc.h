#pragma once
// The ring of a countdown dial, shared by the break dial and the workspace's stage card:
// a faint full track and, over it, an arc from the top running clockwise for `progress`
// of the circle, coloured by stops that run clockwise from the top.
#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QRect>
#include <QRectF>

class QPainter;

namespace WFDialArc {
struct Look {
    qreal lineWidth = 8;
    QColor track;
    QGradientStops clockwise;  // position 0 at the top, 1 after a full turn

    bool operator==(const Look &) const = default;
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

// That image kept from one render to the next. A render that only moves the arc's end
// recomputes the pixels between the old and the new end with both round ends; the
// result is the same, pixel for pixel, as a fresh image.
class Ring {
public:
    // Returns the device pixels of the image that may have changed: none, the span
    // around the moved end, or the whole image when it was computed afresh.
    QRect render(qreal ringDiameter, qreal progress, const Look &look, qreal dpr,
                 const QColor &background = Qt::transparent);
    const QImage &image() const { return image_; }

private:
    QImage image_;
    // What the image shows; a turn below zero: nothing yet.
    qreal diameter_ = 0, turn_ = -1, dpr_ = 0;
    Look look_;
    QColor background_;
};
}  // namespace WFDialArc
