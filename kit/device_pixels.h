#pragma once
// The pixels a painter draws on, for rows of opaque pixels computed by hand: when it
// paints with the raster engine into an image (a QImage, or a window's backing store
// during a paint event) on whole device pixels and unclipped within a row, the rows are
// written there straight, with no image of their own drawn in. Found through public means
// only: the engine's device, the painter's device transform and the clip the system gives
// the paint (a widget's update region).

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <optional>
#include <utility>

class QPainter;

namespace WFDevicePixels {
// Where an area of device pixels that starts at the painter's origin lies in the image it
// draws on, and which of its rows the paint may write.
struct Target {
    QImage *image = nullptr;
    QPoint origin;                    // the area's pixel (0, 0) in the image
    QList<std::pair<int, int>> rows;  // [top, bottom) in the area's rows, every column
};

// The target of a w × h area (in device pixels) replacing what is there, or none where
// its rows have to be drawn in as images: another engine or device (a pixmap, a printer),
// a painter that scales, turns, fades or clips, a paint that may write only part of a
// row, a format other than 32 bits a pixel, an image shared with a copy.
std::optional<Target> of(QPainter &p, QSize area);
}  // namespace WFDevicePixels
