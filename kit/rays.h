#pragma once
// The turning rays behind the wheel: sixteen thin wedges under a radial fade of one
// colour, over the break screens' backdrop or over what is there. Their pixels are
// computed by hand, a band of rows at a time, never as a large antialiased gradient fill
// (which the raster engine would split over its pool of threads and wait for). Over the
// backdrop, painted into an image (a window's backing store on screen), the rows are
// written in place, their bands shared out over the view kit's row workers; otherwise each
// band is drawn in from one reused band image.

#include "kit/image_draw.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>

class QPainter;
class WFBackdrop;

namespace WFRays {
struct Look {
    QSizeF area;
    QColor colour;
    double strength = 0;  // the fade's opacity at the centre
    double angle = 0;     // radians
};

// Paints the rays (over the backdrop, when given: then it covers the whole area), in
// place or through a band image it keeps for the next frame, then the images `over` them
// (in place: into each band as it is filled).
class Layer {
public:
    void paint(QPainter &p, const Look &look, const WFBackdrop *under = nullptr, const QList<WFImageDraw> &over = {});
    // Rows per band: small enough that no fill of the engine's is split over threads.
    static constexpr int kBandRows = 64;

private:
    QImage band_;
};
}  // namespace WFRays
