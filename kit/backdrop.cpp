#include "kit/backdrop.h"

#include "kit/theme.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

QRect WFBackdrop::glowRect(QSizeF area, qreal dpr) const {
    const double cx = area.width() * dpr / 2, r = kRadius * dpr;
    const int left = int(std::floor(cx - r));
    return QRect(left, 0, int(std::ceil(cx + r)) - left, int(std::ceil(r)));
}

const QImage &WFBackdrop::glow(QSizeF area, qreal dpr) const {
    const QRect at = glowRect(area, dpr);
    // The centre's place in the square (its fraction of a pixel depends on the area's width).
    const double cx = area.width() * dpr / 2 - at.left();
    static const QImage none;
    if (!made_) return none;
    QImage &img = made_->glow;
    if (!img.isNull() && img.size() == at.size() && img.devicePixelRatio() == dpr && made_->cx == cx) return img;
    img = QImage(at.size(), QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    made_->cx = cx;
    QPainter p(&img);
    const QRectF all(QPointF(0, 0), QSizeF(at.size()) / dpr);
    p.fillRect(all, canvas_);
    const QPointF top(cx / dpr, 0);
    QRadialGradient g(top, kRadius, top, kFocal);
    g.setColorAt(0, WFTheme::alpha(tint_, 0.14));
    g.setColorAt(0.5, WFTheme::alpha(tint_, 0.03));
    g.setColorAt(1, Qt::transparent);
    p.fillRect(all, g);
    return img;
}

void WFBackdrop::paint(QPainter &p, QSizeF area) const {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.fillRect(QRectF(QPointF(0, 0), area), canvas_);
    const QRect at = glowRect(area, dpr);
    p.drawImage(QPointF(at.left() / dpr, 0), glow(area, dpr));
}
