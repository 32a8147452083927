#pragma once
// Strike-through lines for a text drawn by WFText::draw in a width: one line through the
// middle of each text line, as long as that line's own text (a wrapped second line, or one
// cut with an ellipsis, is struck as far as it reaches and no further).
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

namespace StrikeThrough {
// The width of each line WFText sets `text` in, within `width`, on at most `maxLines` lines.
QList<qreal> lineWidths(const QString &text, const QFont &font, qreal width, int maxLines);
// The strike lines (zero-height rectangles) of `text` drawn with its top-left at `topLeft`.
QList<QRectF> under(const QString &text, const QFont &font, QPointF topLeft, qreal width, int maxLines);
}  // namespace StrikeThrough
