#pragma once
// The break screens' backdrop: the dark canvas with a soft glow of the moment's tint from
// the middle of the top edge (a radial fade from 14 % of the tint, past 3 % halfway, to
// nothing 680 points out; full within the first 40). Computed by hand row by row: the
// glow changes only in steps of one level of 255, so a row is a few runs of one colour.
// Nothing full-screen is kept: a paint copies the rows in through one band image.

#include <QColor>
#include <QSizeF>
#include <memory>
#include <utility>
#include <vector>

class QImage;
class QPainter;

class WFBackdrop {
public:
    WFBackdrop() = default;
    WFBackdrop(QColor canvas, QColor tint);

    const QColor &canvas() const { return canvas_; }
    const QColor &tint() const { return tint_; }
    // Row y (in device pixels) of the backdrop of an area drawn at `dpr`: `w` opaque
    // pixels. Returns the columns [from, to) the glow reaches on this row (none: equal).
    std::pair<int, int> fillRow(quint32 *line, int w, int y, QSizeF area, qreal dpr) const;
    // Paints the backdrop over an area, band by band.
    void paint(QPainter &p, QSizeF area) const;

    static constexpr double kRadius = 680, kFocal = 40;

private:
    QColor canvas_, tint_;
    quint32 canvasPixel_ = 0;
    std::vector<quint32> glow_;         // the glow's colour over the canvas, by level of 255
    std::shared_ptr<QImage> band_;      // kept between paints, shared by copies
};
