/*
 * Decides whether rows can be written straight into the image behind a painter. It checks the
 * engine, painter state, device, image format and transform in turn, giving up at the first that
 * does not fit, then turns the permitted region into row ranges.
 */
#include "kit/device_pixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cmath>

namespace WFDevicePixels {
namespace {
bool thirtyTwoBits(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// The painter's device transform as a shift by whole pixels (beside the device's pixel
// ratio), or none.
std::optional<QPoint> wholeShift(const QPainter &p) {
    const QTransform t = p.deviceTransform();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Turning and shearing have a type above scaling; the remaining scale must equal the pixel
    // ratio, so one area pixel is one image pixel.
    if (t.type() > QTransform::TxScale || t.m11() != dpr || t.m22() != dpr) return std::nullopt;
    const QPoint at(int(std::lround(t.dx())), int(std::lround(t.dy())));
    // A shift of 10.5 fails here, as rounding changes it.
    if (at.x() != t.dx() || at.y() != t.dy()) return std::nullopt;
    return at;
}
}  // namespace

std::optional<Target> of(QPainter &p, QSize area) {
    QPaintEngine *engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || p.hasClipping() || p.opacity() != 1.0) return std::nullopt;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return std::nullopt;
    auto *image = static_cast<QImage *>(device);
    if (!thirtyTwoBits(image->format()) || !image->isDetached()) return std::nullopt;
    const std::optional<QPoint> origin = wholeShift(p);
    if (!origin) return std::nullopt;
    const QRect whole(*origin, area);
    const QRegion system = engine->systemClip();
    // An empty system clip is taken as no limit, leaving the whole image.
    const QRegion allowed = (system.isEmpty() ? QRegion(image->rect()) : system & image->rect()) & whole;
    Target out{image, *origin, {}};
    for (const QRect &r : allowed) {
        // An area reaching past the image's left or right edge also fails, since the intersection
        // narrows it.
        if (r.left() != whole.left() || r.right() != whole.right()) return std::nullopt;
        // QRect's bottom is inclusive, hence the 1: origin 100 with rows 120 to 139 gives [20,
        // 40).
        out.rows.append({r.top() - origin->y(), r.bottom() + 1 - origin->y()});
    }
    return out;
}
}  // namespace WFDevicePixels
