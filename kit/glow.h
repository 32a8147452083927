#pragma once
// Soft shadows and glows, painted from a blurred image that is made once per shape,
// size and blur radius and then reused (never a per-paint graphics effect). A wide blur's
// image is kept at a fraction of its size and drawn back up with smooth filtering.

#include <QColor>
#include <QPainterPath>
#include <QSize>
#include <QString>
#include <functional>

class QImage;
class QPainter;

namespace WFGlow {
// Paints the blurred silhouette of `shape` in `color`, shifted by `offset`. `radius` is the
// blur radius in pixels. `key` names the shape for the cache (the shape's size, the radius
// and the colour are added to it), so callers with one look share one image.
void paint(QPainter &p, const QString &key, const QPainterPath &shape, const QColor &color, qreal radius,
           QPointF offset = QPointF());
// Paints the blurred silhouette of what `draw` paints inside `bounds`, its coverage in
// `color`: a half-clear fill glows faintly, an opaque stroke or glyph fully. `key` names
// the drawing for the cache (its size, the radius and the colour are added to it).
void paintDrawn(QPainter &p, const QString &key, const QRectF &bounds, const std::function<void(QPainter &)> &draw,
                const QColor &color, qreal radius, QPointF offset = QPointF());
// Number of images held (for the benchmark and tests of the cache).
int cachedImages();
void clearCache();
}  // namespace WFGlow

namespace WFGlow {
// Blurs a premultiplied ARGB image in place (three box passes, about a Gaussian of radius).
// A valid `size` also stretches the result to that size in the same resampling step.
void blurImage(QImage &image, qreal radius, QSize size = QSize());
// Its first step: the image halved and blurred at half size (three box passes of radius
// halfBox(radius)); drawn stretched back out with smooth filtering it is the blur.
QImage halfBlurred(const QImage &image, qreal radius);
int halfBox(qreal radius);
// One box pass of radius `r` (edges repeated), rows then columns, over an Alpha8 or a
// 32-bit ARGB image, each byte of a pixel on its own: the building block of both blurs.
void boxBlur(QImage &image, int r);
}  // namespace WFGlow
