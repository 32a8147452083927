#pragma once
// The pictures of the wheel's strip tiles: a tile still (its box, emoji, name and dot, at
// one nearness to the centre) and softened for motion (halved and blurred, drawn stretched
// back out at every speed). A spin makes many. The still pictures hold text: they are made
// on the drawing thread, one after the other (the font engine's glyphs, kept per thread,
// then come out as they always do); softening one is pixels alone, shared out over the
// view kit's row helpers.

#include "engine/records.h"

#include <QColor>
#include <QImage>
#include <QSize>

namespace WFWheelTiles {
// Room around a tile's box in its still picture, and the blur of the fastest strip (5
// pixels, with room of twice that on each side in the softened picture).
constexpr int kPad = 3;
constexpr int kMostBlur = 5;

// What a tile shows: the activity, the scale of the wheel (k), its nearness to the centre
// in eighths, the tint of its category and the ink of its text.
struct Look {
    Activity act;
    double k = 1;
    int qStep = 0;
    QColor tint, ink;
};

// The size of a still picture at nearness q (0 … 1).
QSize stillSize(double k, double q);
QImage still(const Look &look);
// A still picture softened: any thread.
QImage softened(const QImage &still);
}  // namespace WFWheelTiles
