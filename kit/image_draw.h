#pragma once
// An image drawn by a painter, kept as data: drawn later, or drawn again into each band of
// rows of a frame (clipped to it, on whichever thread fills the band) with the same pixels
// as the painter would have drawn. It holds the painter's state it was taken from: the
// transform, the opacity, the composition mode and the hints that change how an image is
// drawn.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>

class WFImageDraw {
public:
    // As QPainter::drawImage(at, image), drawImage(at, image, source) and
    // drawImage(target, image, source) would draw it now on `p` (the image is shared, not
    // copied: it must not change while the draw is kept).
    static WFImageDraw at(const QPainter &p, QPointF at, const QImage &image);
    static WFImageDraw part(const QPainter &p, QPointF at, const QImage &image, const QRect &source);
    static WFImageDraw scaled(const QPainter &p, const QRectF &target, const QImage &image, const QRectF &source);

    // Draws it on the painter it was taken from (its state as it was then restored after).
    void paint(QPainter &p) const;
    // Whether it can be drawn band by band: drawn clipped to each band of rows in turn it
    // gives the pixels it gives drawn whole. The raster engine places an image moved by
    // whole pixels on the nearest pixel, but one clipped to start in its last row it leaves
    // out: such images are placed here first. Images stretched smoothly come out the same
    // clipped; others (stretched plainly, turned) are drawn whole.
    bool splits() const { return splits_; }
    // Draws it on a painter over the same pixels with no transform of its own (an image
    // over the same memory, 1 device pixel a pixel), clipped to a band of rows.
    void paintOnDevice(QPainter &p) const;
    // The device pixels it may change (a pixel of room around where it lands).
    const QRect &bounds() const { return bounds_; }

private:
    enum class Form { at, part, scaled };
    WFImageDraw(const QPainter &p, Form form, const QRectF &target, const QImage &image, const QRectF &source);
    void draw(QPainter &p, QPointF at) const;

    Form form_;
    QImage image_;
    QRectF target_, source_;
    QTransform world_, device_;
    qreal opacity_;
    QPainter::CompositionMode mode_;
    bool smooth_, antialiased_;
    bool moved_;  // an unscaled image only moved on the device
    bool splits_;
    QRect bounds_;
};
