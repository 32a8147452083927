#pragma once
// System symbols by name: glyphs of the Material Icons font (by code point), and a
// hand-drawn outline for a symbol the font lacks.

#include <QBrush>
#include <QPainterPath>
#include <QString>
#include <optional>

class QPainter;

namespace WFSymbol {
// The Material Icons code point drawn for a symbol name; absent for hand-drawn or unknown names.
std::optional<char32_t> codePoint(const QString &name);
// True when the name has a glyph or a hand-drawn outline.
bool known(const QString &name);
// The symbol's outline centred on `center`, about as tall as a system-font glyph of `size`.
// An unknown name gives a small ring, so a missing mapping shows instead of vanishing.
QPainterPath path(const QString &name, QPointF center, qreal size);
// Fills the outline with `brush`.
void draw(QPainter &p, const QString &name, QPointF center, qreal size, const QBrush &brush);
// Fills the outline with a vertical gradient from `top` to `bottom` over its height.
void drawGradient(QPainter &p, const QString &name, QPointF center, qreal size, const QColor &top,
                  const QColor &bottom);
// The width and height the outline takes at `size`.
QSizeF extent(const QString &name, qreal size);
}  // namespace WFSymbol
