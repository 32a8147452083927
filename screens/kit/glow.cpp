/*
 * Paints soft glows behind shapes and blurs whole images, both by repeated box blurs. For a glow,
 * paint() or paintDrawn() looks in a shared cache and, on a miss, draws a coverage mask with
 * padding, blurs it, fills it with the glow colour and stores the result. The cache key holds the
 * caller's key, size, radius and colour but not the outline, so different outlines of one size
 * need different keys. blurImage() bypasses the cache: it halves the image, blurs that and
 * stretches it back.
 */
#include "screens/kit/glow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <vector>

namespace WFGlow {
// Columns are summed row by row so the pass walks memory in order.
void boxBlur(QImage &img, int r) {
    // One pass averages a window of 2r + 1 pixels along the rows, then along the columns. It
    // treats each byte channel alike, so it serves both the one-byte masks and the four-byte
    // images used here.
    if (r < 1) return;
    const int w = img.width(), h = img.height(), bpp = img.depth() / 8, n = w * bpp;
    // Division by the box size as a multiply and shift; exact for the sums of up to
    // 4103 bytes, far wider than any blur here.
    const quint64 inv = (quint64(1) << 32) / quint64(2 * r + 1) + 1;
    // With r = 2 the box is 5 and inv is 858993460, so a sum of 1000 gives 200. Without the + 1 in
    // inv it would come out just under and be cut to 199.
    auto mean = [inv](int sum) { return uchar((quint64(sum) * inv) >> 32); };
    std::vector<int> line(static_cast<size_t>(n));
    for (int y = 0; y < h; ++y) {
        uchar *row = img.scanLine(y);
        for (int c = 0; c < bpp; ++c) {
            int sum = 0;
            // Fills the window for x = 0, repeating the edge pixel for positions outside the row.
            for (int i = -r; i <= r; ++i) sum += row[qBound(0, i, w - 1) * bpp + c];
            for (int x = 0; x < w; ++x) {
                // The sums are kept aside because the sliding window still reads the row's old
                // pixels; the means go back once the row is done.
                line[size_t(x * bpp + c)] = sum;
                sum += row[qMin(x + r + 1, w - 1) * bpp + c] - row[qMax(x - r, 0) * bpp + c];
            }
        }
        for (int i = 0; i < n; ++i) row[i] = mean(line[size_t(i)]);
    }
    // The vertical pass subtracts rows that it has already overwritten in img, so it has to read
    // from an untouched copy.
    const QImage src = img.copy();
    std::vector<int> sums(static_cast<size_t>(n), 0);
    int *s = sums.data();
    for (int i = -r; i <= r; ++i) {
        const uchar *row = src.constScanLine(qBound(0, i, h - 1));
        for (int x = 0; x < n; ++x) s[x] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar *out = img.scanLine(y);
        for (int x = 0; x < n; ++x) out[x] = mean(s[x]);
        const uchar *add = src.constScanLine(qMin(y + r + 1, h - 1));
        const uchar *sub = src.constScanLine(qMax(y - r, 0));
        // Moves the window down one row: the row entering below is added and the one leaving above
        // is taken off, with edge rows repeated.
        for (int x = 0; x < n; ++x) s[x] += add[x] - sub[x];
    }
}

namespace {
struct Entry {
    QImage image;
    QPointF origin;  // image position relative to the shape's bounding-box top-left
};

QCache<QString, Entry> &cache() {
    // Entries are inserted at the default cost of 1, so the limit counts images, whatever their
    // size. The cache owns them and deletes the least recently used.
    static QCache<QString, Entry> c(96);
    return c;
}

// Must cover the blur's spread or the glow is cut off square. A radius of 10 gives 17 pixels,
// while three passes with a box radius of 5 reach 15.
int padOf(qreal radius) { return int(std::ceil(radius * 1.5)) + 2; }

// The glow of a coverage mask drawn with `pad` pixels free on every side.
Entry *glowOf(QImage mask, int pad, const QColor &color, qreal radius) {
    // Three box passes approximate a Gaussian with sigma = radius / 2.
    const qreal sigma = radius / 2.0;
    // Chosen so that three boxes together have a variance of sigma squared. A radius of 10 gives
    // sigma 5 and (√101 - 1) / 2 = 4.52, rounded to 5; a radius of 1 gives 0, and the mask stays
    // unblurred.
    const int box = qMax(0, int(std::round((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    for (int i = 0; i < 3; ++i) boxBlur(mask, box);
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(color);
    {
        QPainter op(&out);
        // Keeps the flat colour in proportion to the mask's alpha, so the colour's own alpha still
        // scales the glow.
        op.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        op.drawImage(0, 0, mask);
    }
    // Handed over to the caller, which gives it to the cache.
    auto *e = new Entry{out, QPointF(-pad, -pad)};
    return e;
}

Entry *make(const QPainterPath &shape, const QColor &color, qreal radius) {
    const QRectF b = shape.boundingRect();
    const int pad = padOf(radius);
    QImage mask(int(std::ceil(b.width())) + 2 * pad, int(std::ceil(b.height())) + 2 * pad, QImage::Format_Alpha8);
    // A new QImage holds uninitialised memory, which would show up as stray glow.
    mask.fill(0);
    {
        // The inner block ends the painter before the mask is moved on and its pixels are read.
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.translate(pad - b.left(), pad - b.top());
        mp.fillPath(shape, Qt::black);
    }
    return glowOf(std::move(mask), pad, color, radius);
}

QString fullKey(const QString &key, QSizeF size, qreal radius, const QColor &color) {
    // Sizes and radius count in quarter units, so widths of 10 and 10.1 both become 40 and share
    // an image. The colour goes in with its alpha.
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
    // The prefix keeps these entries apart from those paint() stores under the same key. Since
    // draw runs only on a miss, what it draws must be settled by the key and size.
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
        // Only alpha survives the conversion, so the colours draw uses have no effect on the glow.
        e = glowOf(art.convertToFormat(QImage::Format_Alpha8), pad, color, radius);
        // The pointer stays valid for the drawing below, as a cost of 1 never exceeds the cache's
        // limit.
        cache().insert(full, e);
    }
    p.drawImage(bounds.topLeft() + e->origin + offset, e->image);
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
    p.drawImage(b.topLeft() + e->origin + offset, e->image);
}

namespace {
// Halves an image in each direction, each output pixel the mean of a 2 × 2 block.
QImage halve(const QImage &src) {
    const int w = src.width(), h = src.height();
    // An odd last row or column is left out: a width of 5 gives 2, from columns 0 to 3. A width of
    // 1 stays 1 and reads its column twice.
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
        // Going from 2 to 4 columns, output column 1 lands at 0.25: source column 0, with a weight
        // of 64 for its right neighbour. Positions beyond the outer centres are held at the edge.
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
            // A weight of 0 reads the same pixel twice, so the last column never reaches past the
            // row.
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
            // When stretching, the old lower row often becomes the new upper one; swapping the
            // buffers saves computing it again.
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
        // Both weights carry a factor of 256, removed together by the shift; 32768 is the half
        // that rounds to nearest.
        for (int i = 0; i < n; ++i) o[i] = uchar((a[i] * (256 - f) + b[i] * f + 32768) >> 16);
    }
    return out;
}
}  // namespace

// Replaces the image in place, scaled to `size` or, if that is invalid or empty, to its old size.
// With a radius of zero or less it returns before any scaling.
void blurImage(QImage &image, qreal radius, QSize size) {
    if (radius <= 0 || image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Blurred at half size: a quarter of the work, and the result is soft anyway.
    QImage half = halve(image);
    const qreal sigma = radius / 4.0;  // radius / 2, at half size
    // At least 1, so that even a small radius blurs; a radius of 20 gives sigma 5 and a box radius
    // of 5 in the half-size image.
    const int box = qMax(1, int(std::round((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    for (int i = 0; i < 3; ++i) boxBlur(half, box);
    image = resample(half, size.isValid() && !size.isEmpty() ? size : image.size());
}

int cachedImages() { return cache().count(); }
void clearCache() { cache().clear(); }
}  // namespace WFGlow
