#pragma once
// The turning rays behind the wheel: sixteen thin wedges under a radial fade of one
// colour, painted in place on every frame.

#include <QColor>
#include <QSizeF>

class QPainter;

namespace WFRays {
struct Look {
    QSizeF area;
    QColor colour;
    double strength = 0;  // the fade's opacity at the centre
    double angle = 0;     // radians
};
void paint(QPainter &p, const Look &look);
}  // namespace WFRays
