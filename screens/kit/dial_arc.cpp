/*
 * Draws a progress ring in two ways that share their geometry: paint() strokes it with a QPainter,
 * while render() works out the coverage and colour of each pixel near the ring. Both clamp
 * progress to 0 to 1 and round the arc to sixteenths of a degree, so they end at the same angle.
 * In render(), the track, the arc and the background are combined in floats and written once as a
 * premultiplied pixel.
 */
#include "screens/kit/dial_arc.h"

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

// Straight colour with channels from 0 to 1; render() multiplies by alpha as it blends.
struct Rgba {
    float r, g, b, a;
};

Rgba rgbaOf(const QColor &c) { return {float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())}; }

// The colour at `t` (clockwise turn from the top) between the stops.
Rgba colourAt(const QGradientStops &stops, qreal t) {
    // Stops must be in ascending order. Outside their range the nearest end colour holds; between
    // stops at 0.25 and 0.75, a turn of 0.5 mixes the two equally.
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

// Turns a signed distance from an edge, in device pixels, into a one-pixel ramp: 0.5 inside gives
// 1, on the edge 0.5, and 0.5 outside 0.
float coverage(double distanceOutside) { return float(std::clamp(0.5 - distanceOutside, 0.0, 1.0)); }
}  // namespace

void paint(QPainter &p, const QRectF &ring, qreal progress, const Look &look) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.track, look.lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    // A conical gradient turns anticlockwise from its angle: clockwise stops are mirrored.
    QConicalGradient sweep(ring.center(), 90);
    // A stop at 0.25, three o'clock, is set at 0.75: 270 degrees anticlockwise from the top, the
    // same place.
    for (const QGradientStop &s : look.clockwise) sweep.setColorAt(1 - s.first, s.second);
    p.setPen(QPen(QBrush(sweep), look.lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree and a negative span runs clockwise; half progress is
    // -2880.
    p.drawArc(ring, 90 * 16, -qRound(qBound<qreal>(0, progress, 1) * 360 * 16));
    p.restore();
}

QImage image(qreal ringDiameter, qreal progress, const Look &look, qreal dpr, const QColor &background) {
    QImage img;
    render(img, ringDiameter, progress, look, dpr, background);
    return img;
}

void render(QImage &img, qreal ringDiameter, qreal progress, const Look &look, qreal dpr, const QColor &background) {
    const int side = int(std::ceil((ringDiameter + look.lineWidth + 2) * dpr));
    if (img.size() != QSize(side, side) || img.format() != QImage::Format_ARGB32_Premultiplied)
        img = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    // Clears a reused image and also sets the pixels that the loops below skip.
    img.fill(background);
    const Rgba under = rgbaOf(background);
    img.setDevicePixelRatio(dpr);
    const double c = side / 2.0, radius = ringDiameter / 2 * dpr, half = look.lineWidth / 2 * dpr;
    const qreal turn = drawnTurn(progress);
    const double angle = turn * 2 * std::numbers::pi;
    // The angle runs clockwise from the top and y grows downwards, hence sine for x and minus
    // cosine for y.
    const double endX = c + radius * std::sin(angle), endY = c - radius * std::cos(angle);
    const Rgba track = rgbaOf(look.track);
    // A round end: a disc of the line's width.
    const double capReach = (half + 0.5) * (half + 0.5);
    // Comparing squares first spares the root for pixels beyond the cap's reach.
    auto capCoverage = [&](double dx, double dy) {
        const double d2 = dx * dx + dy * dy;
        return d2 >= capReach ? 0.f : coverage(std::sqrt(d2) - half);
    };
    // Only pixels between these radii are visited, with a pixel of slack for the soft edges. A
    // line thick enough to fill the middle gives an inner radius of 0.
    const double outer = radius + half + 1, inner = std::max(0.0, radius - half - 1);
    for (int y = 0; y < side; ++y) {
        const double dy = y + 0.5 - c;
        if (std::abs(dy) > outer) continue;
        const double xOuter = std::sqrt(outer * outer - dy * dy);
        const double xInner = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : 0;
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        // Overlapping runs do no harm, since a pixel is computed afresh and overwritten, never
        // blended with what the line holds.
        auto run = [&](double from, double to) {
            const int x0 = std::max(0, int(std::floor(from))), x1 = std::min(side - 1, int(std::ceil(to)));
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - c;
                const double d = std::sqrt(dx * dx + dy * dy);
                const float ring = coverage(std::abs(d - radius) - half);
                if (ring <= 0) continue;
                float arc = 0;
                // Zero at the top and growing clockwise. The left half comes out negative and is
                // lifted by one: nine o'clock goes from -0.25 to 0.75.
                double t = std::atan2(dx, -dy) / (2 * std::numbers::pi);
                if (t < 0) t += 1;
                // Without this test the two caps would leave a dot at the top for zero progress.
                // Taking the larger coverage keeps arc and caps from adding up where they overlap.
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
                // The background shows through whatever ring and arc leave open. The sums are
                // already premultiplied, as the image format expects.
                r += under.r * under.a * (1 - a);
                g += under.g * under.a * (1 - a);
                b += under.b * under.a * (1 - a);
                a += under.a * (1 - a);
                line[x] = qRgba(qRound(r * 255), qRound(g * 255), qRound(b * 255), qRound(a * 255));
            }
        };
        if (xInner <= 0) {
            run(c - xOuter - 0.5, c + xOuter - 0.5);
        } else {
            run(c - xOuter - 0.5, c - xInner - 0.5);
            run(c + xInner - 0.5, c + xOuter - 0.5);
        }
    }
}
}  // namespace WFDialArc
