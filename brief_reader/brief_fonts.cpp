/*
 * Builds the brief's serif and monospace fonts as fallback lists that end in the emoji family, for
 * glyphs the text faces lack, and leaves the size to WFFont::resized.
 */
#include "brief_reader/brief_fonts.h"

#include "kit/fonts.h"

namespace BriefFont {
QFont serif(qreal size, int weight) {
    QFont f;
    f.setFamilies({serifFamily, QStringLiteral("DejaVu Serif"), WFFont::emojiFamily});
    f.setStyleHint(QFont::Serif);
    f.setWeight(QFont::Weight(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    return WFFont::resized(f, size);
}

QFont mono(qreal size) {
    QFont f;
    f.setFamilies({monoFamily, WFFont::emojiFamily});
    f.setStyleHint(QFont::Monospace);
    f.setStyleStrategy(QFont::PreferAntialias);
    return WFFont::resized(f, size);
}
}  // namespace BriefFont
