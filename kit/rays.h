#pragma once
// The turning rays behind the wheel: sixteen thin wedges under a radial fade of one
// colour. `WFRays::paint` draws them in place (snapshots, the exact frame). On screen a
// `RaysAhead` paints the next frame's rays on a worker thread while the current frame
// shows, and a frame draws the layer made for its moment: one image blit on the main
// thread instead of a full-screen gradient fill.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QThreadPool>

class QPainter;

namespace WFRays {
struct Look {
    QSizeF area;
    QColor colour;
    double strength = 0;  // the fade's opacity at the centre
    double angle = 0;     // radians
    double at = 0;        // the moment shown, in seconds on any steady scale
};
void paint(QPainter &p, const Look &look);
}  // namespace WFRays

class RaysAhead {
public:
    RaysAhead();
    ~RaysAhead();
    // Draws the layer made ahead when one is ready for `look`: the same area and colour,
    // made for a moment up to a tenth of a second before it (never after) with a strength
    // the eye cannot tell apart; false when none is.
    bool draw(QPainter &p, const WFRays::Look &look);
    // Starts painting the layer of `next` (at `dpr` device pixels per pixel) unless one
    // is being painted.
    void prepare(const WFRays::Look &next, qreal dpr);
    // Waits for the layer being painted, if any, and drops the images (that layer too).
    void clear();

private:
    QImage ready_;
    WFRays::Look readyLook_;
    QImage spare_;  // the last shown layer's buffer, painted over next
    bool busy_ = false;
    int generation_ = 0;
    QObject inbox_;       // where the worker hands its layers in, on this thread
    QThreadPool worker_;  // last: waited for before what it hands results to goes
};
