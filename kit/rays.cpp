#include "kit/rays.h"

#include "kit/backdrop.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

namespace WFRays {
namespace {
// One wedge between two edges through the centre, each a unit direction. A point v
// (from the centre) is inside when it lies anticlockwise of `from` and clockwise of `to`.
struct Wedge {
    double fromX, fromY, toX, toY;
};

std::array<Wedge, 16> wedgesAt(double angle) {
    std::array<Wedge, 16> out{};
    const double half = M_PI / 32;
    for (int i = 0; i < 16; ++i) {
        const double th = angle + 2 * M_PI * i / 16;
        out[size_t(i)] = {std::cos(th - half), std::sin(th - half), std::cos(th + half), std::sin(th + half)};
    }
    return out;
}

// Narrows the whole numbers [lo, hi) to those x where a + b·x > 0 (`floor` 0) or
// a + b·x >= 1 (`floor` 1).
void keepAbove(double a, double b, double floor, double &lo, double &hi) {
    const double level = a - floor;
    if (b == 0) {
        if (level < 0 || (floor == 0 && level == 0)) hi = lo;
        return;
    }
    const double x = -level / b;  // a + b·x == floor here
    if (b > 0)
        lo = std::max(lo, floor == 0 ? std::floor(x) + 1 : std::ceil(x));
    else
        hi = std::min(hi, floor == 0 ? std::ceil(x) : std::floor(x) + 1);
    if (hi < lo) hi = lo;
}

// Premultiplied pixels, as the raster engine blends them.
quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0x00ff00ffu) * a;
    t = ((t + ((t >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    x = ((x >> 8) & 0x00ff00ffu) * a;
    x = (x + ((x >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return x | t;
}
quint32 over(quint32 src, quint32 dst) { return src + byteMul(dst, 255 - (src >> 24)); }

// The colour at `level` / 255 of its opacity, premultiplied.
quint32 pixelAt(const QColor &c, int level) {
    const float a = float(level) * float(c.alphaF());
    return (quint32(a + 0.5f) << 24) | (quint32(float(c.redF()) * a + 0.5f) << 16) |
           (quint32(float(c.greenF()) * a + 0.5f) << 8) | quint32(float(c.blueF()) * a + 0.5f);
}

// Sets n pixels to one value (the C library's wide-character fill is a vector fill of
// 32-bit words on every Linux).
static_assert(sizeof(wchar_t) == sizeof(quint32));
void fill(quint32 *p, int n, quint32 v) {
    if (n > 0) std::wmemset(reinterpret_cast<wchar_t *>(p), static_cast<wchar_t>(v), size_t(n));
}

// What every row of a band shares.
struct Frame {
    int w = 0;
    double cx = 0, cy = 0, reach = 0, peak = 0;
    std::vector<quint32> levels;  // premultiplied, by level of 255
    std::vector<quint32> full;    // the same over the canvas
    quint32 canvas = 0;           // transparent without a backdrop
    const QImage *glow = nullptr;
    QRect glowAt;
    std::array<Wedge, 16> wedges{};
};

// A row's fade where a wedge covers a pixel whole, from `from` up to `to`: the level of
// each pixel and the finished pixel over the canvas. The levels change only where the
// distance from the centre crosses a step, so the row is a few runs, ring by ring.
void fadeRow(const Frame &f, double py, quint8 *level, quint32 *full, int &from, int &to) {
    const int top = int(f.levels.size()) - 1;
    // Pixel x shows level k or more while its centre lies less than e_k from the centre's
    // column: x from first(e_k) up to (not including) end(e_k).
    auto extent = [&](int k) {
        const double d = f.reach * (1 - (k - 0.5) / (255 * f.peak));
        return d > std::abs(py) ? std::sqrt(d * d - py * py) : -1.0;
    };
    auto first = [&](double e) { return std::clamp(int(std::floor(f.cx - e - 0.5)) + 1, 0, f.w); };
    auto end = [&](double e) { return std::clamp(int(std::ceil(f.cx + e - 0.5)), 0, f.w); };
    auto run = [&](int a, int b, int k) {
        if (b <= a) return;
        std::memset(level + a, k, size_t(b - a));
        fill(full + a, b - a, f.full[size_t(k)]);
    };
    double outer = extent(1);
    from = to = 0;
    if (outer < 0) return;
    from = first(outer);
    to = std::max(from, end(outer));
    for (int k = 1; k <= top && outer >= 0; ++k) {
        const double inner = k < top ? extent(k + 1) : -1.0;
        if (inner < 0) {
            run(first(outer), end(outer), k);
            break;
        }
        run(first(outer), first(inner), k);
        run(std::max(first(inner), end(inner)), end(outer), k);
        outer = inner;
    }
}

void fillRow(const Frame &f, int y, quint32 *line, quint8 *level, quint32 *full) {
    const int w = f.w;
    fill(line, w, f.canvas);
    // Where the backdrop's glow lies under this row: [g0, g1).
    int g0 = 0, g1 = 0;
    if (f.glow && y < f.glowAt.height()) {
        g0 = std::max(0, f.glowAt.left());
        g1 = std::min(w, f.glowAt.left() + f.glowAt.width());
        if (g1 > g0)
            std::memcpy(line + g0, reinterpret_cast<const quint32 *>(f.glow->constScanLine(y)) + (g0 - f.glowAt.left()),
                        size_t(g1 - g0) * 4);
    }
    if (f.levels.size() < 2) return;
    const double py = y + 0.5 - f.cy;
    int from = 0, to = 0;
    fadeRow(f, py, level, full, from, to);
    if (to <= from) return;
    // A span every wedge covers whole: copied where only the canvas lies under it.
    auto whole = [&](int a, int b) {
        const int ga = std::clamp(g0, a, b), gb = std::clamp(g1, a, b);
        if (ga > a) std::memcpy(line + a, full + a, size_t(ga - a) * 4);
        for (int x = ga; x < gb; ++x) line[x] = over(f.levels[level[x]], line[x]);
        if (b > gb) std::memcpy(line + gb, full + gb, size_t(b - gb) * 4);
    };
    for (const Wedge &e : f.wedges) {
        // The signed distances from the two edges at pixel x's centre, plus half a
        // pixel: a + b·x. A pixel's coverage is the product of both, each clamped to 0…1.
        const double x0c = 0.5 - f.cx;
        const double a1 = e.fromX * py - e.fromY * x0c + 0.5, b1 = -e.fromY;
        const double a2 = x0c * e.toY - py * e.toX + 0.5, b2 = e.toY;
        double lo = from, hi = to;
        keepAbove(a1, b1, 0, lo, hi);
        keepAbove(a2, b2, 0, lo, hi);
        if (lo >= hi) continue;
        double inLo = lo, inHi = hi;
        keepAbove(a1, b1, 1, inLo, inHi);
        keepAbove(a2, b2, 1, inLo, inHi);
        if (inLo >= inHi) inLo = inHi = hi;
        auto edge = [&](int a, int b) {
            for (int x = a; x < b; ++x) {
                const double cover = std::clamp(a1 + b1 * x, 0.0, 1.0) * std::clamp(a2 + b2 * x, 0.0, 1.0);
                line[x] = over(byteMul(f.levels[level[x]], quint32(cover * 255 + 0.5)), line[x]);
            }
        };
        edge(int(lo), int(inLo));
        whole(int(inLo), int(inHi));
        edge(int(inHi), int(hi));
    }
}
}  // namespace

void fillRows(QImage &band, int top, const Look &look, qreal dpr, const WFBackdrop *under) {
    Frame f;
    f.w = band.width();
    const double W = look.area.width() * dpr, H = look.area.height() * dpr;
    f.cx = W / 2;
    f.cy = H / 2;
    f.reach = 0.6 * std::max(W, H);
    f.peak = look.strength;
    if (under) {
        f.canvas = under->canvas().rgba() | 0xff000000u;
        f.glow = &under->glow(look.area, dpr);
        f.glowAt = under->glowRect(look.area, dpr);
    }
    const int topLevel = f.reach > 0 ? int(std::lround(255 * std::clamp(f.peak, 0.0, 1.0))) : 0;
    for (int k = 0; k <= topLevel; ++k) {
        f.levels.push_back(pixelAt(look.colour, k));
        f.full.push_back(over(f.levels.back(), f.canvas));
    }
    f.wedges = wedgesAt(look.angle);
    std::vector<quint8> level(static_cast<size_t>(f.w));
    std::vector<quint32> full(static_cast<size_t>(f.w));
    for (int y = 0; y < band.height(); ++y)
        fillRow(f, top + y, reinterpret_cast<quint32 *>(band.scanLine(y)), level.data(), full.data());
}

void Layer::paint(QPainter &p, const Look &look, const WFBackdrop *under) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int w = qCeil(look.area.width() * dpr), h = qCeil(look.area.height() * dpr);
    if (w <= 0 || h <= 0) return;
    const int rows = std::min(kBandRows, h);
    // Over a backdrop every pixel is opaque: the bands replace what is there.
    const QImage::Format format = under ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (band_.width() != w || band_.height() != rows || band_.format() != format) band_ = QImage(w, rows, format);
    band_.setDevicePixelRatio(dpr);
    const QPainter::CompositionMode mode = p.compositionMode();
    if (under) p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int top = 0; top < h; top += rows) {
        fillRows(band_, top, look, dpr, under);
        p.drawImage(QPointF(0, top / dpr), band_, QRect(0, 0, w, std::min(rows, h - top)));
    }
    p.setCompositionMode(mode);
}
}  // namespace WFRays
