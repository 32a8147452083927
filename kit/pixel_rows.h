#pragma once
// Rows of premultiplied 32-bit pixels computed by hand (the break screens' backdrop and
// the wheel's rays): blends as the raster engine does them, fills, and the runs of a row
// of a picture that changes only with the distance from a centre, in steps.

#include <QColor>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <utility>

namespace WFPixels {
// x × a / 255 for each byte of a premultiplied pixel.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0x00ff00ffu) * a;
    t = ((t + ((t >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    x = ((x >> 8) & 0x00ff00ffu) * a;
    x = (x + ((x >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return x | t;
}
// `src` drawn over `dst`.
inline quint32 over(quint32 src, quint32 dst) { return src + byteMul(dst, 255 - (src >> 24)); }

// The colour at `level` / 255 of its opacity, premultiplied.
inline quint32 at(const QColor &c, int level) {
    const float a = float(level) * float(c.alphaF());
    return (quint32(a + 0.5f) << 24) | (quint32(float(c.redF()) * a + 0.5f) << 16) |
           (quint32(float(c.greenF()) * a + 0.5f) << 8) | quint32(float(c.blueF()) * a + 0.5f);
}

// Sets n pixels to one value (the C library's wide-character fill is a vector fill of
// 32-bit words on Linux).
static_assert(sizeof(wchar_t) == sizeof(quint32));
inline void fill(quint32 *p, int n, quint32 v) {
    if (n > 0) std::wmemset(reinterpret_cast<wchar_t *>(p), static_cast<wchar_t>(v), size_t(n));
}

// Calls fill(from, to, k) for the pixels [from, to) of a row w pixels wide whose centres
// lie within reach(k) of the centre but not within reach(k + 1), for k = 1 … top: the
// centre's column is cx, and the row's middle lies dy from the centre. reach(k) falls as
// k grows; a negative reach holds no pixel. The runs tile one span [from, to) of the row,
// which is returned (empty: nothing within reach(1)), and come left to right.
template <class Reach, class Fill>
std::pair<int, int> rings(int w, double cx, double dy, int top, Reach reach, Fill fill) {
    auto across = [&](int k) {
        const double d = reach(k);
        return d > std::abs(dy) ? std::sqrt(d * d - dy * dy) : -1.0;
    };
    auto first = [&](double e) { return std::clamp(int(std::floor(cx - e - 0.5)) + 1, 0, w); };
    auto end = [&](double e) { return std::clamp(int(std::ceil(cx + e - 0.5)), 0, w); };
    auto run = [&](int a, int b, int k) {
        if (b > a) fill(a, b, k);
    };
    // The half-widths of the rings this row crosses, outermost first.
    double halves[256];
    int n = 0;
    for (int k = 1; k <= std::min(top, 255); ++k) {
        const double e = across(k);
        if (e < 0) break;
        halves[n++] = e;
    }
    if (n == 0) return {0, 0};
    const std::pair<int, int> span(first(halves[0]), std::max(first(halves[0]), end(halves[0])));
    // Left of the centre outwards in, the innermost ring across, then right inwards out.
    for (int i = 0; i + 1 < n; ++i) run(first(halves[i]), first(halves[i + 1]), i + 1);
    run(first(halves[n - 1]), end(halves[n - 1]), n);
    for (int i = n - 2; i >= 0; --i) run(std::max(first(halves[i + 1]), end(halves[i + 1])), end(halves[i]), i + 1);
    return span;
}
}  // namespace WFPixels
