#include "kit/fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {
// The resolution a point size is turned into pixels at when fonts are painted on the
// screens and on images: the primary screen's logical resolution (96 without a screen).
qreal logicalDpiY() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
}  // namespace

namespace WFFont {
QFont resized(QFont f, qreal size) {
    // Kept to the half pixel: a whole size as a pixel size, a half one as the point size
    // that comes out at that many pixels (a pixel size can only be whole).
    const qreal half = qMax(1.0, std::round(size * 2) / 2);
    if (half == std::floor(half))
        f.setPixelSize(int(half));
    else
        f.setPointSizeF(half * 72.0 / logicalDpiY());
    return f;
}

qreal pixelSizeOf(const QFont &f) {
    return f.pixelSize() > 0 ? qreal(f.pixelSize()) : f.pointSizeF() * logicalDpiY() / 72.0;
}

namespace {
QFont sized(QFont f, qreal size) {
    f = resized(f, size);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
}  // namespace

QFont system(qreal size, int weight) {
    QFont f;
    f.setFamilies({systemFamily, emojiFamily});
    f.setWeight(QFont::Weight(weight));
    return sized(f, size);
}

QFont rounded(qreal size, int weight) {
    QFont f;
    // Quicksand's weights are separate families on fontconfig ("Quicksand Medium").
    QString family = roundedFamily;
    int w = QFont::Normal;
    if (weight >= Semibold) {
        w = QFont::Bold;
    } else if (weight >= Medium) {
        family = roundedFamily + QStringLiteral(" Medium");
    } else if (weight < Regular) {
        family = roundedFamily + QStringLiteral(" Light");
    }
    f.setFamilies({family, roundedFamily, systemFamily, emojiFamily});
    f.setWeight(QFont::Weight(w));
    return sized(f, size);
}

QFont emoji(qreal size) {
    QFont f(emojiFamily);
    f.setFamilies({emojiFamily});
    return sized(f, size);
}

QFont symbol(qreal size) {
    QFont f(symbolFamily);
    f.setFamilies({symbolFamily});
    // Material glyphs fill about 5/6 of their em box; scale so they stand as tall as
    // a symbol of the system font at that size.
    return sized(f, size * 1.2);
}

QFont tracked(QFont f, qreal tracking) {
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

QStringList missingFamilies() {
    QStringList missing;
    const QStringList have = QFontDatabase::families();
    for (const QString &fam : {systemFamily, roundedFamily, emojiFamily, symbolFamily})
        if (!have.contains(fam)) missing << fam;
    return missing;
}
}  // namespace WFFont

namespace WFFont {
namespace {
// Code points that steer or join the characters around them and draw nothing of their own:
// the variation selectors (U+FE0F asks for the colour form) and the joiner of a sequence.
// The colour font has no glyph for the selectors; a shaper takes them as they are.
bool steersOnly(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D; }

// Whether the text holds anything beyond Latin-1 (an emoji, or a symbol).
bool beyondLatin1(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xff; });
}

QFont emojiAlone(qreal size) {
    QFont alone;
    alone.setFamilies({emojiFamily});
    alone.setStyleStrategy(QFont::NoFontMerging);
    return resized(alone, size);
}
}  // namespace

bool drawnAsEmoji(const QString &text) {
    if (!beyondLatin1(text)) return false;
    const QFontMetricsF metrics(emojiAlone(12));
    for (char32_t c : QStringView(text).toUcs4())
        if (!steersOnly(c) && !metrics.inFontUcs4(c)) return false;
    return true;
}

QFont emojiText(const QString &text, qreal size) {
    // The colour font alone when it has every character of the text: a character it lacks
    // would be taken from another font, and a sequence it joins into one glyph would be
    // shaped in pieces (a U+FE0F from a text font splits a kiss into four emoji).
    if (drawnAsEmoji(text)) return emojiAlone(size);
    if (!beyondLatin1(text)) return system(size);
    // Else the colour font first, the system face for what it lacks (a letter beside an emoji).
    QFont f;
    f.setFamilies({emojiFamily, systemFamily});
    return resized(f, size);
}
}  // namespace WFFont
