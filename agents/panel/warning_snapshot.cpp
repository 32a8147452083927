/*
 * Renders the warning card off screen into an image.
 */
#include "agents/panel/warning_snapshot.h"

#include "agents/panel/microwave_warning_view.h"

#include <QPainter>

QImage renderWarningSnapshot(qreal scale) {
    const QSize size = warningSnapshotSize;
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    // Lets the painter work in logical units: at scale 2 the image has 1040 × 280 pixels but is
    // still painted as 520 × 140.
    image.setDevicePixelRatio(scale);
    image.fill(QColor::fromRgbF(0.13f, 0.12f, 0.16f));
    MicrowaveWarningView view(24, std::nullopt, MicrowaveWarningView::defaultSubline());
    view.resize(size - QSize(40, 40));
    QPainter p(&image);
    view.render(&p, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
    p.end();
    return image;
}
