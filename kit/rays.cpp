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

namespace {
// A layer made a little before the frame still shows its moment: the rays turn 0.12
// radians a second (a tenth of a second moves their outer ends by about a wedge's
// edge's blur), and within 0.005 their strength differs by about one step of 255.
bool closeEnough(const WFRays::Look &made, const WFRays::Look &wanted) {
    if (made.area != wanted.area || made.colour != wanted.colour) return false;
    const double late = wanted.at - made.at;
    return late >= 0 && late <= 0.1 && std::abs(made.strength - wanted.strength) <= 0.005;
}
}  // namespace

RaysAhead::RaysAhead() { worker_.setMaxThreadCount(1); }

RaysAhead::~RaysAhead() {
    worker_.clear();
    worker_.waitForDone();
}

bool RaysAhead::draw(QPainter &p, const WFRays::Look &look) {
    if (ready_.isNull() || !closeEnough(readyLook_, look)) return false;
    p.drawImage(QPointF(0, 0), ready_);
    return true;
}

void RaysAhead::prepare(const WFRays::Look &next, qreal dpr) {
    if (busy_) return;
    busy_ = true;
    QImage buffer = std::move(spare_);
    spare_ = QImage();
    const int generation = generation_;
    worker_.start([this, next, dpr, generation, buffer = std::move(buffer)]() mutable {
        const QSize pixels = (next.area * dpr).toSize();
        if (buffer.size() != pixels || buffer.format() != QImage::Format_ARGB32_Premultiplied)
            buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        buffer.setDevicePixelRatio(dpr);
        buffer.fill(Qt::transparent);
        {
            QPainter p(&buffer);
            WFRays::paint(p, next);
        }
        QMetaObject::invokeMethod(
            &inbox_,
            [this, next, generation, made = std::move(buffer)]() mutable {
                busy_ = false;
                if (generation != generation_) return;
                spare_ = std::move(ready_);
                ready_ = std::move(made);
                readyLook_ = next;
            },
            Qt::QueuedConnection);
    });
}

void RaysAhead::clear() {
    // The painting under way is waited for: it uses the painting engine's shared parts,
    // which must not be left in use by a layer nobody wants (at the program's end).
    worker_.waitForDone();
    ++generation_;
    ready_ = QImage();
    spare_ = QImage();
}
