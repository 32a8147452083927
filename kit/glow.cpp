#include "kit/glow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <array>
#include <vector>

namespace WFGlow {
namespace {
// One row's pass over pixels of B bytes: each byte the mean of its box along the row (the
// end pixels repeated past the ends), looked up in `mean` by the box's sum.
template <int B>
void blurRow(uchar *row, int *line, int w, int r, const uchar *mean) {
    int sum[B] = {};
    for (int i = -r; i <= r; ++i)
        for (int c = 0; c < B; ++c) sum[c] += row[qBound(0, i, w - 1) * B + c];
    for (int x = 0; x < w; ++x) {
        const uchar *add = row + qMin(x + r + 1, w - 1) * B, *sub = row + qMax(x - r, 0) * B;
        for (int c = 0; c < B; ++c) {
            line[x * B + c] = sum[c];
            sum[c] += add[c] - sub[c];
        }
    }
    for (int i = 0; i < w * B; ++i) row[i] = mean[line[i]];
}

// The columns' pass: a running sum of each byte down its column, rows read from `src`
// (the image before the pass) and written to `img`.
void blurColumns(QImage &img, const QImage &src, int r, const uchar *mean) {
    const int h = img.height(), n = img.width() * (img.depth() / 8);
    std::vector<int> sums(static_cast<size_t>(n), 0);
    int *__restrict s = sums.data();
    for (int i = -r; i <= r; ++i) {
        const uchar *__restrict row = src.constScanLine(qBound(0, i, h - 1));
        for (int x = 0; x < n; ++x) s[x] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar *__restrict out = img.scanLine(y);
        for (int x = 0; x < n; ++x) out[x] = mean[s[x]];
        const uchar *__restrict add = src.constScanLine(qMin(y + r + 1, h - 1));
        const uchar *__restrict sub = src.constScanLine(qMax(y - r, 0));
        for (int x = 0; x < n; ++x) s[x] += add[x] - sub[x];
    }
}
}  // namespace

void boxBlur(QImage &img, int r) {
    if (r < 1) return;
    const int w = img.width(), h = img.height(), bpp = img.depth() / 8;
    // The mean of every sum a box can have, as a multiply and shift (exact for boxes of up
    // to 4103 bytes, far wider than any blur here), looked up by the sum.
    const quint64 inv = (quint64(1) << 32) / quint64(2 * r + 1) + 1;
    std::vector<uchar> mean(static_cast<size_t>(255 * (2 * r + 1) + 1));
    for (size_t sum = 0; sum < mean.size(); ++sum) mean[sum] = uchar((quint64(sum) * inv) >> 32);
    std::vector<int> line(static_cast<size_t>(w * bpp));
    for (int y = 0; y < h; ++y) {
        if (bpp == 4)
            blurRow<4>(img.scanLine(y), line.data(), w, r, mean.data());
        else
            blurRow<1>(img.scanLine(y), line.data(), w, r, mean.data());
    }
    blurColumns(img, img.copy(), r, mean.data());
}

namespace {
struct Entry {
    QImage image;    // the glow at 1/scale of its drawn size
    QPointF origin;  // image position relative to the shape's bounding-box top-left
    int scale = 1;
};

QCache<QString, Entry> &cache() {
    static QCache<QString, Entry> c(96);
    return c;
}

int padOf(qreal radius) { return int(std::ceil(radius * 1.5)) + 2; }

// How many times smaller than drawn a glow of `radius` is kept: a blur this wide has no
// detail finer than a few pixels, so a pixel of the image may stand for a block of the
// screen's (drawn back with smooth filtering) without a visible change.
int scaleOf(qreal radius) { return qMax(1, int(radius / 5.5)); }

// Three box radii whose passes together spread as far (the same variance) as three
// passes of `full` over an image `scale` times larger, less the spread that averaging
// the blocks down and filtering them back up adds.
std::array<int, 3> boxesFor(int full, int scale) {
    if (scale == 1) return {full, full, full};
    const double want = double(full) * (full + 1) / (scale * scale) - 0.5;
    // A pass of radius r spreads r(r + 1) / 3; mix passes of r and r + 1.
    std::array<int, 3> best{0, 0, 0};
    double bestErr = 1e9;
    for (int r = 0; r * (r + 1) <= want + 1; ++r)
        for (int k = 0; k <= 3; ++k) {
            const double v = ((3 - k) * r * (r + 1) + k * (r + 1) * (r + 2)) / 3.0;
            if (std::abs(v - want) < bestErr) {
                bestErr = std::abs(v - want);
                best = {k > 2 ? r + 1 : r, k > 1 ? r + 1 : r, k > 0 ? r + 1 : r};
            }
        }
    return best;
}

// Each pixel the mean of a `scale` × `scale` block (blocks past the edge count as clear).
QImage shrunk(const QImage &mask, int scale) {
    const int w = (mask.width() + scale - 1) / scale, h = (mask.height() + scale - 1) / scale;
    QImage out(w, h, QImage::Format_Alpha8);
    std::vector<int> sums(static_cast<size_t>(w));
    const int area = scale * scale;
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = y * scale; sy < qMin((y + 1) * scale, mask.height()); ++sy) {
            const uchar *row = mask.constScanLine(sy);
            for (int x = 0; x < mask.width(); ++x) sums[size_t(x / scale)] += row[x];
        }
        uchar *o = out.scanLine(y);
        for (int x = 0; x < w; ++x) o[x] = uchar((sums[size_t(x)] + area / 2) / area);
    }
    return out;
}

// The glow of a coverage mask drawn with `pad` pixels free on every side.
Entry *glowOf(QImage mask, int pad, const QColor &color, qreal radius) {
    // Three box passes approximate a Gaussian with sigma = radius / 2.
    const qreal sigma = radius / 2.0;
    const int box = qMax(0, int(std::round((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    const int scale = box > 0 ? scaleOf(radius) : 1;
    if (scale > 1) mask = shrunk(mask, scale);
    for (const int r : boxesFor(box, scale)) boxBlur(mask, r);
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(color);
    {
        QPainter op(&out);
        op.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        op.drawImage(0, 0, mask);
    }
    return new Entry{out, QPointF(-pad, -pad), scale};
}

Entry *make(const QPainterPath &shape, const QColor &color, qreal radius) {
    const QRectF b = shape.boundingRect();
    const int pad = padOf(radius);
    QImage mask(int(std::ceil(b.width())) + 2 * pad, int(std::ceil(b.height())) + 2 * pad, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.translate(pad - b.left(), pad - b.top());
        mp.fillPath(shape, Qt::black);
    }
    return glowOf(std::move(mask), pad, color, radius);
}

void put(QPainter &p, QPointF at, const Entry &e) {
    if (e.scale == 1) {
        p.drawImage(at, e.image);
        return;
    }
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(at, QSizeF(e.image.size() * e.scale)), e.image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

QString fullKey(const QString &key, QSizeF size, qreal radius, const QColor &color) {
    return QStringLiteral("%1|%2x%3|%4|%5")
        .arg(key)
        .arg(qRound(size.width() * 4))
        .arg(qRound(size.height() * 4))
        .arg(qRound(radius * 4))
        .arg(QString::number(color.rgba64(), 16));
}
}  // namespace

void paintDrawn(QPainter &p, const QString &key, const QRectF &bounds, const std::function<void(QPainter &)> &draw,
                const QColor &color, qreal radius, QPointF offset) {
    if (bounds.isEmpty() || color.alpha() == 0) return;
    const QString full = fullKey(QStringLiteral("drawn|") + key, bounds.size(), radius, color);
    Entry *e = cache().object(full);
    if (!e) {
        const int pad = padOf(radius);
        QImage art(int(std::ceil(bounds.width())) + 2 * pad, int(std::ceil(bounds.height())) + 2 * pad,
                   QImage::Format_ARGB32_Premultiplied);
        art.fill(Qt::transparent);
        {
            QPainter ap(&art);
            ap.setRenderHint(QPainter::Antialiasing);
            ap.setRenderHint(QPainter::TextAntialiasing);
            ap.setRenderHint(QPainter::SmoothPixmapTransform);
            ap.translate(pad - bounds.left(), pad - bounds.top());
            draw(ap);
        }
        e = glowOf(art.convertToFormat(QImage::Format_Alpha8), pad, color, radius);
        cache().insert(full, e);
    }
    put(p, bounds.topLeft() + e->origin + offset, *e);
}

void paint(QPainter &p, const QString &key, const QPainterPath &shape, const QColor &color, qreal radius,
           QPointF offset) {
    if (shape.isEmpty() || color.alpha() == 0) return;
    const QRectF b = shape.boundingRect();
    const QString full = fullKey(key, b.size(), radius, color);
    Entry *e = cache().object(full);
    if (!e) {
        // Build relative to the shape's own top-left so a moved shape reuses the image.
        QPainterPath local = shape.translated(-b.topLeft());
        e = make(local, color, radius);
        cache().insert(full, e);
    }
    put(p, b.topLeft() + e->origin + offset, *e);
}

namespace {
// Halves an image in each direction, each output pixel the mean of a 2 × 2 block.
QImage halve(const QImage &src) {
    const int w = src.width(), h = src.height();
    const int hw = qMax(1, w / 2), hh = qMax(1, h / 2);
    QImage out(hw, hh, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < hh; ++y) {
        const uchar *a = src.constScanLine(qMin(2 * y, h - 1));
        const uchar *b = src.constScanLine(qMin(2 * y + 1, h - 1));
        uchar *o = out.scanLine(y);
        for (int x = 0; x < hw; ++x) {
            const int x0 = qMin(2 * x, w - 1) * 4, x1 = qMin(2 * x + 1, w - 1) * 4;
            for (int c = 0; c < 4; ++c) o[x * 4 + c] = uchar((a[x0 + c] + a[x1 + c] + b[x0 + c] + b[x1 + c] + 2) >> 2);
        }
    }
    return out;
}

// Bilinear resampling to `size` (pixel centres aligned), on premultiplied pixels.
QImage resample(const QImage &src, QSize size) {
    const int sw = src.width(), sh = src.height(), W = size.width(), H = size.height();
    QImage out(W, H, QImage::Format_ARGB32_Premultiplied);
    // Per output column: the left source column and the weight (0…256) of the right one.
    std::vector<int> xi(static_cast<size_t>(W)), xf(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x) {
        const double sx = qBound(0.0, (x + 0.5) * sw / W - 0.5, double(sw - 1));
        xi[size_t(x)] = qMin(int(sx), sw - 1);
        xf[size_t(x)] = xi[size_t(x)] + 1 < sw ? int((sx - xi[size_t(x)]) * 256 + 0.5) : 0;
    }
    // Source rows stretched horizontally, kept for the output rows between them.
    std::vector<int> rowA(static_cast<size_t>(W) * 4), rowB(static_cast<size_t>(W) * 4);
    int haveA = -1, haveB = -1;
    auto stretch = [&](int sy, std::vector<int> &dst) {
        const uchar *r = src.constScanLine(sy);
        for (int x = 0; x < W; ++x) {
            const int i = xi[size_t(x)] * 4, f = xf[size_t(x)];
            const int j = f ? i + 4 : i;
            for (int c = 0; c < 4; ++c) dst[size_t(x) * 4 + c] = r[i + c] * (256 - f) + r[j + c] * f;
        }
    };
    const int n = W * 4;
    for (int y = 0; y < H; ++y) {
        const double sy = qBound(0.0, (y + 0.5) * sh / H - 0.5, double(sh - 1));
        const int y0 = qMin(int(sy), sh - 1), y1 = qMin(y0 + 1, sh - 1);
        const int f = int((sy - y0) * 256 + 0.5);
        if (haveA != y0) {
            if (haveB == y0) {
                std::swap(rowA, rowB);
                std::swap(haveA, haveB);
            } else {
                stretch(y0, rowA);
                haveA = y0;
            }
        }
        if (haveB != y1) {
            stretch(y1, rowB);
            haveB = y1;
        }
        const int *a = rowA.data();
        const int *b = rowB.data();
        uchar *o = out.scanLine(y);
        for (int i = 0; i < n; ++i) o[i] = uchar((a[i] * (256 - f) + b[i] * f + 32768) >> 16);
    }
    return out;
}
}  // namespace

QImage halfBlurred(const QImage &image, qreal radius) {
    const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Blurred at half size: a quarter of the work, and the result is soft anyway.
    QImage half = halve(src);
    for (int i = 0; i < 3; ++i) boxBlur(half, halfBox(radius));
    return half;
}

void blurImage(QImage &image, qreal radius, QSize size) {
    if (radius <= 0 || image.isNull()) return;
    const QSize out = size.isValid() && !size.isEmpty() ? size : image.size();
    image = resample(halfBlurred(image, radius), out);
}

int halfBox(qreal radius) {
    const qreal sigma = radius / 4.0;  // radius / 2, at half size
    return qMax(1, int(std::round((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
}

int cachedImages() { return cache().count(); }
void clearCache() { cache().clear(); }
}  // namespace WFGlow
