#include "kit/wash.h"

#include "kit/device_pixels.h"
#include "kit/rays.h"
#include "kit/row_workers.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <vector>

namespace WFWash {
namespace {
constexpr int kBandRows = WFRays::Layer::kBandRows;

// The bands of rows a target may write.
std::vector<std::pair<int, int>> bandsOf(const WFDevicePixels::Target &t) {
    std::vector<std::pair<int, int>> out;
    for (const auto &[top, bottom] : t.rows)
        for (int y = top; y < bottom; y += kBandRows) out.emplace_back(y, std::min(bottom, y + kBandRows));
    return out;
}
}  // namespace

void paint(QPainter &p, QSizeF area, const QColor &colour) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int w = qCeil(area.width() * dpr), h = qCeil(area.height() * dpr);
    if (w <= 0 || h <= 0) return;
    const auto target =
        p.compositionMode() == QPainter::CompositionMode_SourceOver ? WFDevicePixels::of(p, QSize(w, h)) : std::nullopt;
    if (!target) {
        for (double top = 0; top < area.height(); top += kBandRows)
            p.fillRect(QRectF(0, top, area.width(), qMin<double>(kBandRows, area.height() - top)), colour);
        return;
    }
    const std::vector<std::pair<int, int>> bands = bandsOf(*target);
    // Each band is filled by the engine through an image of its own over the band's rows
    // (the image's own accessors are for one thread: the band's first pixel is worked out
    // here).
    QImage &image = *target->image;
    uchar *const first = image.bits() + target->origin.y() * image.bytesPerLine() + target->origin.x() * 4;
    WFRows::forBands(int(bands.size()), [&](int i, int) {
        const auto [top, bottom] = bands[size_t(i)];
        QImage rows(first + top * image.bytesPerLine(), w, bottom - top, image.bytesPerLine(), image.format());
        QPainter bp(&rows);
        bp.fillRect(QRect(0, 0, w, bottom - top), colour);
    });
}
}  // namespace WFWash
