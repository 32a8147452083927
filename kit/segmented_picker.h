#pragma once
// A painted segmented picker: equal segments in a rounded track, the selected one raised.
// The screen draws it and turns clicks on the segments into its own choice.

#include <QList>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace WFSegmented {
inline constexpr qreal height = 28;
// The segments' rectangles for `options` laid across `r`.
QList<QRectF> segments(const QRectF &r, qsizetype count);
// Draws the track, the selected segment and the labels; returns the segments.
QList<QRectF> paint(QPainter &p, const QRectF &r, const QStringList &options, int selected);
}  // namespace WFSegmented
