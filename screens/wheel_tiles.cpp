/*
 * Draws one wheel tile into an image of its own and makes the soft copy used in motion. In still()
 * the box width, opacities and font sizes grow with nearness; softened() takes such a picture,
 * pads it and blurs it at half size. Both work from their arguments and hand back a new image.
 */
#include "screens/wheel_tiles.h"

#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstring>

namespace WFWheelTiles {
// The box plus kPad on each side, rounded up: at k = 1 a tile is 786 × 98 at q = 0 and 866 × 98 at
// q = 1.
QSize stillSize(double k, double q) { return QSize(qCeil(k * (780 + 80 * q)) + 2 * kPad, qCeil(92 * k) + 2 * kPad); }

QImage still(const Look &look) {
    const double k = look.k, q = look.qStep / 8.0;
    const QColor &g = look.tint;
    const double tw = k * (780 + 80 * q), th = 92 * k;
    QImage img(stillSize(k, q), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter tp(&img);
    tp.setRenderHint(QPainter::Antialiasing);
    const QRectF box(kPad, kPad, tw, th);
    QPainterPath shape;
    shape.addRoundedRect(box, 24 * k, 24 * k);
    tp.fillPath(shape, WFTheme::alpha(g, 0.1 + 0.14 * q));
    tp.strokePath(shape, QPen(WFTheme::alpha(g, 0.25 + 0.5 * q), 2));
    double x = box.left() + 30 * k;
    const double cy = box.center().y();
    const Activity &a = look.act;
    const QFont ef = WFFont::emojiText(a.emoji, k * (46 + 14 * q));
    const WFText::Block eb = WFText::measure(a.emoji, ef);
    WFText::draw(tp, QPointF(x, cy - eb.height / 2), 0, a.emoji, ef, look.ink);
    x += eb.width + 20 * k;
    const double dot = 14 * k;
    // What is left between the emoji and the dot, less a 40k gap before the dot; a wide emoji can
    // use it all up, so it stops at zero.
    const double nameRoom = qMax(0.0, box.right() - 30 * k - dot - 40 * k - x);
    QFont nf = WFFont::rounded(k * (38 + 16 * q), q > 0.5 ? WFFont::Black : WFFont::Bold);
    nf = WFText::shrinkToFit(a.name, nf, nameRoom, 1, 0.5);
    const WFText::Block nb = WFText::measure(a.name, nf, nameRoom, 1);
    WFText::draw(tp, QPointF(x, cy - nb.height / 2), nameRoom, a.name, nf, look.ink, Qt::AlignLeft, 1);
    tp.setPen(Qt::NoPen);
    tp.setBrush(g);
    tp.drawEllipse(QPointF(box.right() - 30 * k - dot / 2, cy), dot / 2, dot / 2);
    return img;
}

QImage softened(const QImage &picture) {
    // The still tile with room for the widest blur, halved and blurred: every speed's
    // tile is drawn stretched out of it (the blurs of 1 to 5 pixels all take the same
    // boxes at half size).
    static_assert(kMostBlur <= 5);
    const int grow = 2 * kMostBlur;
    QImage padded(picture.width() + 2 * grow, picture.height() + 2 * grow, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    const qsizetype row = qsizetype(picture.width()) * 4;
    // Copied row by row because the two images differ in width; the 4 bytes a pixel hold for the
    // 32-bit format still() makes.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(padded.scanLine(y + grow) + qsizetype(grow) * 4, picture.constScanLine(y), size_t(row));
    return WFGlow::halfBlurred(padded, kMostBlur);
}
}  // namespace WFWheelTiles
