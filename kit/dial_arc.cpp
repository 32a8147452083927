#include "kit/dial_arc.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace WFDialArc {
namespace {
// The arc's turn as the painter draws it: whole sixteenths of a degree.
qreal drawnTurn(qreal progress) { return qRound(qBound<qreal>(0, progress, 1) * 360 * 16) / (360.0 * 16); }

struct Rgba {
    float r, g, b, a;
};

Rgba rgbaOf(const QColor &c) { return {float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())}; }

// The colour at `t` (clockwise turn from the top) between the stops.
Rgba colourAt(const QGradientStops &stops, qreal t) {
    if (stops.isEmpty()) return {0, 0, 0, 0};
    if (t <= stops.first().first) return rgbaOf(stops.first().second);
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t > stops[i].first) continue;
        const qreal span = stops[i].first - stops[i - 1].first;
        const float f = span > 0 ? float((t - stops[i - 1].first) / span) : 1.f;
        const Rgba a = rgbaOf(stops[i - 1].second), b = rgbaOf(stops[i].second);
        return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
    }
    return rgbaOf(stops.last().second);
}

float coverage(double distanceOutside) { return float(std::clamp(0.5 - distanceOutside, 0.0, 1.0)); }
}  // namespace

void paint(QPainter &p, const QRectF &ring, qreal progress, const Look &look) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.track, look.lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    // A conical gradient turns anticlockwise from its angle: clockwise stops are mirrored.
    QConicalGradient sweep(ring.center(), 90);
    for (const QGradientStop &s : look.clockwise) sweep.setColorAt(1 - s.first, s.second);
    p.setPen(QPen(QBrush(sweep), look.lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -qRound(qBound<qreal>(0, progress, 1) * 360 * 16));
    p.restore();
}

namespace {
// One ring's pixels: its geometry in device pixels and its colours.
struct Raster {
    Raster(int side, qreal ringDiameter, qreal turn, const Look &look, qreal dpr, const QColor &background)
        : side(side),
          c(side / 2.0),
          radius(ringDiameter / 2 * dpr),
          half(look.lineWidth / 2 * dpr),
          turn(turn),
          look(look),
          track(rgbaOf(look.track)),
          under(rgbaOf(background)) {
        const double angle = turn * 2 * std::numbers::pi;
        endX = c + radius * std::sin(angle);
        endY = c - radius * std::cos(angle);
    }

    // Computes the ring's pixels inside `area`; the others are left as they are.
    void fill(QImage &img, const QRect &area) const {
        const double outer = radius + half + 1, inner = std::max(0.0, radius - half - 1);
        for (int y = std::max(0, area.top()); y <= std::min(side - 1, area.bottom()); ++y) {
            const double dy = y + 0.5 - c;
            if (std::abs(dy) > outer) continue;
            const double xOuter = std::sqrt(outer * outer - dy * dy);
            const double xInner = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : 0;
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            auto run = [&](double from, double to) {
                const int x0 = std::max({0, area.left(), int(std::floor(from))});
                const int x1 = std::min({side - 1, area.right(), int(std::ceil(to))});
                for (int x = x0; x <= x1; ++x) pixel(line[x], x, y, dy);
            };
            if (xInner <= 0) {
                run(c - xOuter - 0.5, c + xOuter - 0.5);
            } else {
                run(c - xOuter - 0.5, c - xInner - 0.5);
                run(c + xInner - 0.5, c + xOuter - 0.5);
            }
        }
    }

    // The pixels an end moved from `from` to this raster's turn can change: the ring's
    // span between the two ends and both round ends, a little padded.
    QRect moved(qreal from) const {
        const double reach = half + 0.5, in = radius - reach, out = radius + reach;
        double left = side, top = side, right = 0, bottom = 0;
        auto add = [&](double x, double y, double r) {
            left = std::min(left, x - r);
            right = std::max(right, x + r);
            top = std::min(top, y - r);
            bottom = std::max(bottom, y + r);
        };
        auto on = [&](qreal t, double r, double spread) {
            const double a = t * 2 * std::numbers::pi;
            add(c + r * std::sin(a), c - r * std::cos(a), spread);
        };
        const qreal lo = std::min(from, turn), hi = std::max(from, turn);
        for (const qreal t : {lo, hi}) {
            on(t, in, 0);
            on(t, out, 0);
            on(t, radius, reach);
        }
        for (const qreal t : {0.25, 0.5, 0.75})
            if (lo < t && t < hi) on(t, out, 0);
        const int pad = 2;
        return QRect(QPoint(int(std::floor(left)) - pad, int(std::floor(top)) - pad),
                     QPoint(int(std::ceil(right)) + pad, int(std::ceil(bottom)) + pad))
            .intersected(QRect(0, 0, side, side));
    }

    int side;
    double c, radius, half;
    qreal turn;
    const Look &look;
    Rgba track, under;
    double endX = 0, endY = 0;

private:
    void pixel(QRgb &into, int x, int y, double dy) const {
        const double dx = x + 0.5 - c;
        const double d = std::sqrt(dx * dx + dy * dy);
        const float ring = coverage(std::abs(d - radius) - half);
        if (ring <= 0) return;
        float arc = 0;
        double t = std::atan2(dx, -dy) / (2 * std::numbers::pi);
        if (t < 0) t += 1;
        if (turn > 0) {
            if (t <= turn) arc = ring;
            arc = std::max(arc, capCoverage(dx, dy + radius));
            arc = std::max(arc, capCoverage(x + 0.5 - endX, y + 0.5 - endY));
        }
        const float ta = track.a * ring;
        float r = track.r * ta, g = track.g * ta, b = track.b * ta, a = ta;
        if (arc > 0) {
            const Rgba s = colourAt(look.clockwise, t);
            const float sa = s.a * arc;
            r = s.r * sa + r * (1 - sa);
            g = s.g * sa + g * (1 - sa);
            b = s.b * sa + b * (1 - sa);
            a = sa + a * (1 - sa);
        }
        r += under.r * under.a * (1 - a);
        g += under.g * under.a * (1 - a);
        b += under.b * under.a * (1 - a);
        a += under.a * (1 - a);
        into = qRgba(qRound(r * 255), qRound(g * 255), qRound(b * 255), qRound(a * 255));
    }

    // A round end: a disc of the line's width.
    float capCoverage(double dx, double dy) const {
        const double d2 = dx * dx + dy * dy;
        const double reach = (half + 0.5) * (half + 0.5);
        return d2 >= reach ? 0.f : coverage(std::sqrt(d2) - half);
    }
};

int sideOf(qreal ringDiameter, const Look &look, qreal dpr) {
    return int(std::ceil((ringDiameter + look.lineWidth + 2) * dpr));
}
}  // namespace

// Why the ring is computed by hand rather than stroked with a QPainter: Qt's raster engine
// (checked on Qt 6.4) fills the spans of a non-opaque paint, such as an antialiased thick
// stroke, on QtGui's own thread pool once a fill covers more than about 64 lines
// (QT_THREAD_PARALLEL_FILLS in qdrawhelper.cpp), so every one-second repaint of a dial
// woke the pool's threads. On a later Qt, check that behaviour again before keeping this.
QImage image(qreal ringDiameter, qreal progress, const Look &look, qreal dpr, const QColor &background) {
    Ring ring;
    ring.render(ringDiameter, progress, look, dpr, background);
    return ring.image();
}

QRect Ring::render(qreal ringDiameter, qreal progress, const Look &look, qreal dpr, const QColor &background) {
    const int side = sideOf(ringDiameter, look, dpr);
    const qreal turn = drawnTurn(progress);
    const Raster raster(side, ringDiameter, turn, look, dpr, background);
    const bool same = turn_ >= 0 && diameter_ == ringDiameter && dpr_ == dpr && look_ == look &&
                      background_ == background && image_.size() == QSize(side, side);
    if (same && turn == turn_) return {};
    // With no arc there is no round end at the top either: such a change is computed afresh.
    if (same && turn > 0 && turn_ > 0) {
        const QRect area = raster.moved(turn_);
        raster.fill(image_, area);
        turn_ = turn;
        return area;
    }
    if (image_.size() != QSize(side, side) || image_.format() != QImage::Format_ARGB32_Premultiplied)
        image_ = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    image_.fill(background);
    image_.setDevicePixelRatio(dpr);
    raster.fill(image_, image_.rect());
    diameter_ = ringDiameter;
    turn_ = turn;
    dpr_ = dpr;
    look_ = look;
    background_ = background;
    return image_.rect();
}
}  // namespace WFDialArc
