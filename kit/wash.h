#pragma once
// A translucent colour over a whole area (the wheel's landing flash). Where the painter
// draws into an image at whole pixels the area's bands of rows are filled in place by the
// engine, shared out over the view kit's row helpers; otherwise the painter fills it a band
// of rows at a time (a whole-area fill the engine would split over its own threads and
// wait for).

#include <QColor>
#include <QSizeF>

class QPainter;

namespace WFWash {
void paint(QPainter &p, QSizeF area, const QColor &colour);
}  // namespace WFWash
