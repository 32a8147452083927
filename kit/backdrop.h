#pragma once
// The break screens' backdrop: the dark canvas with a soft glow of the moment's tint from
// the middle of the top edge. Only the glow's square is an image (made once, opaque, the
// canvas included); the rest is the canvas colour. Copies share that image.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <memory>

class QPainter;

class WFBackdrop {
public:
    WFBackdrop() = default;
    WFBackdrop(QColor canvas, QColor tint)
        : canvas_(std::move(canvas)), tint_(std::move(tint)), made_(std::make_shared<Made>()) {}

    const QColor &canvas() const { return canvas_; }
    const QColor &tint() const { return tint_; }
    // The glow's square over an area, in device pixels at `dpr`, and its pixels there.
    QRect glowRect(QSizeF area, qreal dpr) const;
    const QImage &glow(QSizeF area, qreal dpr) const;
    // Paints the backdrop over an area: one opaque fill and one opaque image.
    void paint(QPainter &p, QSizeF area) const;

    // The glow's reach from its centre, and where it starts to fade.
    static constexpr double kRadius = 680, kFocal = 40;

private:
    struct Made {
        QImage glow;
        double cx = 0;  // the glow's centre in its image, in device pixels
    };
    QColor canvas_, tint_;
    std::shared_ptr<Made> made_;
};
