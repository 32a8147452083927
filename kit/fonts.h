#pragma once
// The faces of the screens: Inter as the system face, Quicksand where a screen asks
// for the rounded design, Noto Color Emoji for emoji and Material Icons for symbols.
// Sizes are in device-independent pixels (the screens' points).

#include <QFont>
#include <QStringList>

namespace WFFont {
enum Weight : int {
    Regular = 400,
    Medium = 500,
    Semibold = 600,
    Bold = 700,
    Heavy = 800,
    Black = 900,
};

inline const QString systemFamily = QStringLiteral("Inter");
inline const QString roundedFamily = QStringLiteral("Quicksand");
inline const QString emojiFamily = QStringLiteral("Noto Color Emoji");
inline const QString symbolFamily = QStringLiteral("Material Icons");

// The system face; emoji in the text fall back to the colour emoji font.
QFont system(qreal size, int weight = Regular);
// The rounded face (Quicksand has 300–700; heavier weights use its bold).
QFont rounded(qreal size, int weight = Regular);
// The colour emoji font alone, for emoji drawn on their own.
QFont emoji(qreal size);
// The symbol font at a size that matches a system font of `size`.
QFont symbol(qreal size);
// Letter tracking in pixels added after every character.
QFont tracked(QFont f, qreal tracking);

// `f` at `size` pixels, kept to the half pixel (15.5 stays 15.5).
QFont resized(QFont f, qreal size);
// The size in pixels `f` is drawn at.
qreal pixelSizeOf(const QFont &f);

// The families above that the font database does not have (empty when all are there).
QStringList missingFamilies();
}  // namespace WFFont

namespace WFFont {
// The font for an activity's emoji text: when the text holds anything beyond Latin-1 (an
// emoji), the colour emoji font, alone where it has every character, so a sequence it joins
// is drawn as its one glyph, else first with the system face after it; plain letters or
// digits: the system face.
QFont emojiText(const QString &text, qreal size);
// Whether the colour emoji font alone draws `text` (every character beyond Latin-1 is in it):
// a picture, where a text symbol such as ✓ or → is drawn by a text face.
bool drawnAsEmoji(const QString &text);
}  // namespace WFFont
