#pragma once
// Plain-text layout for painted screens: wrapping in a width, a line limit with an
// ellipsis, shrink-to-fit. Text is never read as markup and "&" is drawn as is.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

namespace WFText {
struct Block {
    qreal width = 0;   // widest line
    qreal height = 0;  // all lines
    int lines = 0;
    bool cut = false;  // more text than maxLines allowed
};

// The most characters one text block lays out: a longer text is cut at a character
// boundary and ends in an ellipsis, so an outsize text cannot stall a layout or a paint.
inline constexpr int maxChars = 4000;

// A text laid out once (by `prepare`), then drawn as often as needed without laying it
// out again: a screen keeps it in its layout and its paint only draws it.
struct Prepared {
    Block block;
    QFont font;  // the font the lines are drawn in, under `scale`
    qreal scale = 1;
    QList<QString> lines;  // the text of each shown line (the last one elided when cut)
    QList<qreal> widths;
    qreal lineHeight = 0;
    qreal ascent = 0;
};

// `width` <= 0 lays the text out on one unbounded line. `maxLines` 0 means no limit;
// otherwise the last allowed line ends in an ellipsis when text is left over.
Block measure(const QString &text, const QFont &font, qreal width = 0, int maxLines = 0);
// Draws the text with its top-left corner of the layout box at `topLeft`; each line is
// aligned inside the box's width by `align` (left, centre or right).
Block draw(QPainter &p, QPointF topLeft, qreal width, const QString &text, const QFont &font, const QColor &color,
           Qt::Alignment align = Qt::AlignLeft, int maxLines = 0);
// The text laid out as `measure` and `draw` would, kept for drawing later.
Prepared prepare(const QString &text, const QFont &font, qreal width = 0, int maxLines = 0);
// Draws a prepared text as `draw` would have drawn it.
void draw(QPainter &p, QPointF topLeft, qreal width, const Prepared &text, const QColor &color,
          Qt::Alignment align = Qt::AlignLeft);
// Draws one line centred on `center`.
void drawCentered(QPainter &p, QPointF center, const QString &text, const QFont &font, const QColor &color);
// Draws one line centred in `room`, drawn smaller (never larger) until it fits it: for a mark
// in a frame, such as an emoji sequence the emoji font draws as several glyphs.
void drawFitted(QPainter &p, const QRectF &room, const QString &text, const QFont &font, const QColor &color);
// The font shrunk, down to `minScale` of its size, until the text fits `maxLines` lines of `width`.
QFont shrinkToFit(const QString &text, QFont font, qreal width, int maxLines, qreal minScale);
}  // namespace WFText

namespace WFText {
// Width of `text` with every digit set in a cell as wide as the widest digit.
qreal tabularWidth(const QString &text, const QFont &font);
// Draws `text` that way, its top-left at `topLeft`.
void drawTabular(QPainter &p, QPointF topLeft, const QString &text, const QFont &font, const QColor &color);
}  // namespace WFText
