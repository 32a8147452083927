#pragma once

#include "engine/records.h"
#include "engine/random_source.h"

#include <QList>

// The wheel's strip for one spin: the draw's other activities (shuffled, at
// most 15), catalog fillers up to 14 tiles, free-choice tiles up to 6, then
// the pick inserted at a random slot. The reel lands `laps` whole turns past
// 0 on the pick.
struct Reel {
    QList<Activity> tiles;
    int index = 0;          // where the pick sits
    double target = 0;      // landing position in tiles: laps × tiles + index
    double duration = 4.0;  // seconds, 3.6 … 4.6
};

Reel buildReel(const Draw &draw, const Catalog &catalog, RandomSource &random);

// Seconds after the spin's start at which the reel passes whole tiles 1, 2, …
// under its ease-out cubic, dropping any tick closer than 0.05 s to the
// previous kept one (the first is always kept).
QList<double> reelTickTimes(double target, double duration);
