#pragma once
// The turning rays behind the wheel: sixteen thin wedges under a radial fade of one
// colour, over the break screens' backdrop or over what is there. Their pixels are
// computed by hand, a band of rows at a time, into one reused band image: a frame is a
// few dozen plain image copies, never a large antialiased gradient fill (which the raster
// engine would split over its pool of threads and wait for).

#include <QColor>
#include <QImage>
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

// Rows of the rays over `under` (opaque), or premultiplied over transparent without one:
// row y of `band` (32 bits a pixel) is row `top` + y of the area at `dpr` device pixels
// per pixel.
void fillRows(QImage &band, int top, const Look &look, qreal dpr, const WFBackdrop *under = nullptr);

// Paints the rays (over the backdrop, when given: then it covers the whole area) band by
// band through a band image it keeps for the next frame.
class Layer {
public:
    void paint(QPainter &p, const Look &look, const WFBackdrop *under = nullptr);
    // Rows per band: small enough that no fill of the engine's is split over threads.
    static constexpr int kBandRows = 64;

private:
    QImage band_;
};
}  // namespace WFRays
