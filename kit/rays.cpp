#include "kit/rays.h"

#include "kit/theme.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtMath>
#include <cmath>

namespace WFRays {
void paint(QPainter &p, const Look &look) {
    const double W = look.area.width(), H = look.area.height();
    const QPointF c(W / 2, H / 2);
    const double reach = 0.6 * qMax(W, H);
    if (reach <= 0) return;
    // The radial mask is the wedges' brush. Where it leaves less than one step of 255
    // nothing shows, so the wedges stop there.
    const double visible = qBound(0.0, 1 - 1 / (255 * look.strength * qMax(look.colour.alphaF(), 0.01f)), 1.0);
    if (visible <= 0) return;
    const double R = reach * visible / std::cos(M_PI / 32) + 2;
    QRadialGradient mask(c, reach);
    mask.setColorAt(0, WFTheme::alpha(look.colour, look.strength));
    mask.setColorAt(0.5, WFTheme::alpha(look.colour, look.strength * 0.5));
    mask.setColorAt(1, WFTheme::alpha(look.colour, 0));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mask);
    for (int i = 0; i < 16; ++i) {
        const double th = look.angle + 2 * M_PI * i / 16;
        const QPointF wedge[3] = {c, c + R * QPointF(std::cos(th - M_PI / 32), std::sin(th - M_PI / 32)),
                                  c + R * QPointF(std::cos(th + M_PI / 32), std::sin(th + M_PI / 32))};
        p.drawConvexPolygon(wedge, 3);
    }
    p.restore();
}
}  // namespace WFRays
