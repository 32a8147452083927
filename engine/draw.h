#pragma once
// The draw of the next break: the day's view of the history, the excluded
// activities, the pool at the first relaxation level (0 … 3) that has one,
// next-chains and anchors (level 0, not on a reroll), then weights and a
// weighted random pick. Falls back to the free choice when every level is empty.

#include "engine/cal.h"
#include "engine/eligibility.h"
#include "engine/random_source.h"
#include "engine/records.h"

namespace Engine {

// catalog: the activity catalog; history: the break history (oldest first);
// now: the moment of the draw; avoid: an activity id never to draw (the one
// currently held); reroll: the user asked for another spin; household: other
// members' room events (notes "live"/"household"); injected: extra wheel
// activities (offered after the catalog's, unless their id is a catalog id);
// rng: the one random number; cal: the calendar of `now`.
Draw draw(const Catalog &catalog, const QList<Done> &history, const QDateTime &now, const std::optional<QString> &avoid,
          bool reroll, const QList<Done> &household, const QList<Activity> &injected, RandomSource &rng,
          const Cal &cal);

// The weight of each pool member at `level` (base weight, category pacing,
// repetition at level 0, soft windows, rooms, outdoors), in pool order.
QList<double> drawWeights(const QList<Activity> &pool, const Catalog &catalog, const DayView &day, int level);

// The index a weighted pick lands on: r uniform in [0, total) from `rng`, the
// first member after whose weight r drops below 0 (the last when rounding leaves
// r at or above 0). A total too large to be finite still picks a member:
// weights are scaled by the largest, or, when some are infinite, the pick is
// even among those. -1 for an empty list.
qsizetype weightedIndex(QList<double> weights, RandomSource &rng);

// The same with the system random generator and the user's current calendar.
Draw draw(const Catalog &catalog, const QList<Done> &history, const QDateTime &now, const std::optional<QString> &avoid,
          bool reroll, const QList<Done> &household, const QList<Activity> &injected);

}  // namespace Engine
