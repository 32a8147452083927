/*
 * Paints a canvas colour with a tint glow falling from the middle of the top edge. The constructor
 * blends the glow's colours once, one per level, so later painting only looks them up. The paint
 * method walks the area in bands and has each row filled into one reused image, which it then
 * draws at the band's place.
 */
#include "kit/backdrop.h"

#include "kit/pixel_rows.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

namespace {
constexpr int kBandRows = 64;
constexpr double kCentre = 0.14, kHalfway = 0.03;

// How far from the glow's centre (in its radius, 0 at the focal ring) it is at least
// `alpha` strong.
double reachOf(double alpha) {
    // Linear on both sides of the halfway strength: 0.14 gives 0, 0.085 gives 0.25, 0.03 gives 0.5
    // and 0 gives 1.
    if (alpha >= kHalfway) return (kCentre - alpha) / (kCentre - kHalfway) * 0.5;
    return 1 - alpha / kHalfway * 0.5;
}
}  // namespace

WFBackdrop::WFBackdrop(QColor canvas, QColor tint)
    : canvas_(std::move(canvas)), tint_(std::move(tint)), band_(std::make_shared<QImage>()) {
    canvasPixel_ = canvas_.rgba() | 0xff000000u;
    QColor opaque = tint_;
    opaque.setAlphaF(1);
    // The strongest level bounds the table: an opaque tint gives 255 * 0.14 = 35.7, so levels 0 to
    // 36.
    const int top = int(std::lround(255 * kCentre * tint_.alphaF()));
    for (int k = 0; k <= top; ++k) glow_.push_back(WFPixels::over(WFPixels::at(opaque, k), canvasPixel_));
}

std::pair<int, int> WFBackdrop::fillRow(quint32 *line, int w, int y, QSizeF area, qreal dpr) const {
    WFPixels::fill(line, w, canvasPixel_);
    const double radius = kRadius * dpr, focal = kFocal * dpr, dy = y + 0.5;
    // A fully transparent tint leaves only level 0, so returning here also keeps the division by
    // strength below from dividing by zero.
    if (glow_.size() < 2 || dy >= radius) return {0, 0};
    const double strength = tint_.alphaF();
    // Level k begins where the strength rounds up to it, at k - 0.5.
    auto reach = [&](int k) { return focal + reachOf((k - 0.5) / (255 * strength)) * (radius - focal); };
    return WFPixels::rings(w, area.width() * dpr / 2, dy, int(glow_.size()) - 1, reach,
                           [&](int a, int b, int k) { WFPixels::fill(line + a, b - a, glow_[size_t(k)]); });
}

void WFBackdrop::paint(QPainter &p, QSizeF area) const {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int w = qCeil(area.width() * dpr), h = qCeil(area.height() * dpr);
    if (w <= 0 || h <= 0 || !band_) return;
    QImage &band = *band_;
    const int rows = std::min(kBandRows, h);
    if (band.width() != w || band.height() != rows) band = QImage(w, rows, QImage::Format_RGB32);
    band.setDevicePixelRatio(dpr);
    const QPainter::CompositionMode mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int top = 0; top < h; top += rows) {
        // The last band may be shorter: 150 rows go as 64, 64 and 22.
        const int n = std::min(rows, h - top);
        for (int y = 0; y < n; ++y) fillRow(reinterpret_cast<quint32 *>(band.scanLine(y)), w, top + y, area, dpr);
        p.drawImage(QPointF(0, top / dpr), band, QRect(0, 0, w, n));
    }
    p.setCompositionMode(mode);
}
