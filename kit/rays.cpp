#include "kit/rays.h"

#include "kit/backdrop.h"
#include "kit/device_pixels.h"
#include "kit/image_draw.h"
#include "kit/pixel_rows.h"
#include "kit/row_workers.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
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

// What every row of a band shares.
struct Frame {
    int w = 0;
    QSizeF area;
    qreal dpr = 1;
    double cx = 0, cy = 0, reach = 0, peak = 0;
    std::vector<quint32> levels;    // premultiplied, by level of 255
    std::vector<quint32> full;      // the same over the canvas (transparent without a backdrop)
    std::vector<double> ringReach;  // how far from the centre each level reaches, by level
    const WFBackdrop *under = nullptr;
    std::array<Wedge, 16> wedges{};
};

// A row's fade as runs of one level, left to right: the runs tile [from, to).
struct Run {
    int from, to, level;
};
class FadeRuns {
public:
    // The fade's runs on the row whose middle lies `py` from the centre.
    void measure(const Frame &f, double py) {
        runs_.clear();
        span_ = WFPixels::rings(
            f.w, f.cx, py, int(f.levels.size()) - 1, [&](int k) { return f.ringReach[size_t(k)]; },
            [&](int a, int b, int k) {
                runs_.push_back({a, b, k});
            });
    }
    std::pair<int, int> span() const { return span_; }
    // Calls fill(a, b, level) for the runs' parts within [a, b), left to right.
    template <class Fill>
    void within(int a, int b, Fill fill) const {
        auto it = std::upper_bound(runs_.begin(), runs_.end(), a, [](int x, const Run &r) { return x < r.to; });
        for (; it != runs_.end() && it->from < b; ++it) fill(std::max(a, it->from), std::min(b, it->to), it->level);
    }

private:
    std::vector<Run> runs_;
    std::pair<int, int> span_;
};

void fillRow(const Frame &f, int y, quint32 *line, FadeRuns &fade) {
    // Where the backdrop's glow lies under this row: [g0, g1).
    int g0 = 0, g1 = 0;
    if (f.under)
        std::tie(g0, g1) = f.under->fillRow(line, f.w, y, f.area, f.dpr);
    else
        std::memset(line, 0, size_t(f.w) * 4);
    if (f.levels.size() < 2) return;
    const double py = y + 0.5 - f.cy;
    fade.measure(f, py);
    const auto [from, to] = fade.span();
    if (to <= from) return;
    // A run of one level that every wedge covers whole: filled where only the canvas
    // lies under it.
    auto whole = [&](int a, int b, int k) {
        const int ga = std::clamp(g0, a, b), gb = std::clamp(g1, a, b);
        WFPixels::fill(line + a, ga - a, f.full[size_t(k)]);
        // Over the glow: both the fade and the glow are runs of one colour, so the blend
        // of the pixel before mostly serves again.
        const quint32 src = f.levels[size_t(k)];
        quint32 dst = 0, out = WFPixels::over(src, 0);
        for (int x = ga; x < gb; ++x) {
            if (line[x] != dst) {
                dst = line[x];
                out = WFPixels::over(src, dst);
            }
            line[x] = out;
        }
        WFPixels::fill(line + gb, b - gb, f.full[size_t(k)]);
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
        auto edge = [&](int a, int b, int k) {
            for (int x = a; x < b; ++x) {
                const double cover = std::clamp(a1 + b1 * x, 0.0, 1.0) * std::clamp(a2 + b2 * x, 0.0, 1.0);
                line[x] = WFPixels::over(WFPixels::byteMul(f.levels[size_t(k)], quint32(cover * 255 + 0.5)), line[x]);
            }
        };
        fade.within(int(lo), int(inLo), edge);
        fade.within(int(inLo), int(inHi), whole);
        fade.within(int(inHi), int(hi), edge);
    }
}

// What every row of a frame w device pixels wide shares.
Frame frameOf(const Look &look, int w, qreal dpr, const WFBackdrop *under) {
    Frame f;
    f.w = w;
    f.area = look.area;
    f.dpr = dpr;
    const double W = look.area.width() * dpr, H = look.area.height() * dpr;
    f.cx = W / 2;
    f.cy = H / 2;
    f.reach = 0.6 * std::max(W, H);
    f.peak = look.strength;
    f.under = under;
    const quint32 canvas = under ? under->canvas().rgba() | 0xff000000u : 0;
    const int topLevel = f.reach > 0 ? int(std::lround(255 * std::clamp(f.peak, 0.0, 1.0))) : 0;
    for (int k = 0; k <= topLevel; ++k) {
        f.levels.push_back(WFPixels::at(look.colour, k));
        f.full.push_back(WFPixels::over(f.levels.back(), canvas));
    }
    for (int k = 0; k <= topLevel; ++k) f.ringReach.push_back(f.reach * (1 - (k - 0.5) / (255 * f.peak)));
    f.wedges = wedgesAt(look.angle);
    return f;
}

// An image of this thread's own over the pixels of one the painter draws on (`bits`, laid
// out as `like`), to paint one band at a time on this thread; kept for the next frame.
QImage &sameMemory(uchar *bits, const QImage &like) {
    thread_local QImage mine;
    if (mine.constBits() != bits || mine.size() != like.size() || mine.bytesPerLine() != like.bytesPerLine() ||
        mine.format() != like.format())
        mine = QImage(bits, like.width(), like.height(), like.bytesPerLine(), like.format());
    return mine;
}

// The rays written straight into the image the painter draws on, and the images over
// them, their bands shared out over the row workers.
void fillInPlace(const WFDevicePixels::Target &t, const Frame &f, const QList<WFImageDraw> &over) {
    std::vector<QRect> bands;
    for (const auto &[top, bottom] : t.rows)
        for (int y = top; y < bottom; y += Layer::kBandRows)
            bands.emplace_back(t.origin.x(), t.origin.y() + y, f.w, std::min(bottom - y, Layer::kBandRows));
    // Row pointers are worked out here: the image's own accessors are for one thread.
    QImage &image = *t.image;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::array<FadeRuns, WFRows::kMostWorkers> fades;
    WFRows::forBands(int(bands.size()), [&](int i, int worker) {
        const QRect &band = bands[size_t(i)];
        for (int y = band.top(); y <= band.bottom(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(bits + y * stride) + band.left();
            fillRow(f, y - t.origin.y(), line, fades[size_t(worker)]);
        }
        auto draw = over.begin();
        while (draw != over.end() && !draw->bounds().intersects(band)) ++draw;
        if (draw == over.end()) return;
        QPainter bp(&sameMemory(bits, image));
        bp.setClipRect(band);
        for (; draw != over.end(); ++draw)
            if (draw->bounds().intersects(band)) draw->paintOnDevice(bp);
    });
}
}  // namespace

void Layer::paint(QPainter &p, const Look &look, const WFBackdrop *under, const QList<WFImageDraw> &over) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int w = qCeil(look.area.width() * dpr), h = qCeil(look.area.height() * dpr);
    if (w <= 0 || h <= 0) return;
    const Frame f = frameOf(look, w, dpr, under);
    // Over a backdrop every pixel is opaque: the rows replace what is there, in place
    // where the painter draws into an image, else through a band image.
    if (under)
        if (const auto target = WFDevicePixels::of(p, QSize(w, h))) {
            // Images that cannot be drawn band by band are drawn whole after the rows.
            const bool split = std::all_of(over.begin(), over.end(), [](const WFImageDraw &d) { return d.splits(); });
            fillInPlace(*target, f, split ? over : QList<WFImageDraw>());
            if (!split)
                for (const WFImageDraw &d : over) d.paint(p);
            return;
        }
    const int rows = std::min(kBandRows, h);
    const QImage::Format format = under ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (band_.width() != w || band_.height() != rows || band_.format() != format) band_ = QImage(w, rows, format);
    band_.setDevicePixelRatio(dpr);
    const QPainter::CompositionMode mode = p.compositionMode();
    if (under) p.setCompositionMode(QPainter::CompositionMode_Source);
    FadeRuns fade;
    for (int top = 0; top < h; top += rows) {
        const int n = std::min(rows, h - top);
        for (int y = 0; y < n; ++y) fillRow(f, top + y, reinterpret_cast<quint32 *>(band_.scanLine(y)), fade);
        p.drawImage(QPointF(0, top / dpr), band_, QRect(0, 0, w, n));
    }
    p.setCompositionMode(mode);
    for (const WFImageDraw &d : over) d.paint(p);
}
}  // namespace WFRays
