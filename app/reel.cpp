/*
 * Turns a draw into the strip that spins and works out when that strip ticks. The pick is kept out
 * while the rest is shuffled and padded, then inserted last, so its index and the landing target
 * refer to the finished strip.
 */
#include "app/reel.h"

#include "engine/starter.h"

#include <QSet>

#include <cmath>

namespace {

// A uniform integer in [lo, hi], both ends included.
int randomBetween(RandomSource &random, int lo, int hi) {
    const int n = hi - lo + 1;
    // The clamp matters when unit() * n reaches n: for 3 to 4, n is 2, and a unit of 0.5 gives 4.
    return lo + qBound(0, int(random.unit() * n), n - 1);
}

void shuffle(QList<Activity> &list, RandomSource &random) {
    for (int i = int(list.size()) - 1; i > 0; --i) list.swapItemsAt(i, randomBetween(random, 0, i));
}

}  // namespace

Reel buildReel(const Draw &draw, const Catalog &catalog, RandomSource &random) {
    QList<Activity> others;
    for (const Activity &a : draw.pool)
        if (a.id != draw.pick.id) others << a;
    shuffle(others, random);
    if (others.size() > 15) others.resize(15);

    QSet<QString> used{draw.pick.id};
    for (const Activity &a : others) used.insert(a.id);

    QList<Activity> fillers;
    for (const Activity &a : catalog.activities)
        if (!a.off.value_or(false) && !a.afterDay.value_or(false) && !used.contains(a.id)) fillers << a;
    shuffle(fillers, random);

    QList<Activity> strip = others;
    const qsizetype room = qMax<qsizetype>(0, 14 - others.size());
    strip << fillers.mid(0, room);
    while (strip.size() < 6) strip << Engine::freeChoice();

    Reel reel;
    // Drawn before the insert, so size() itself is a valid slot: the pick may go last.
    reel.index = randomBetween(random, 0, int(strip.size()));
    strip.insert(reel.index, draw.pick);
    reel.tiles = strip;
    const int laps = randomBetween(random, 3, 4);
    // Three laps of 15 tiles with index 4 give 49, and 49 mod 15 is 4 again.
    reel.target = double(laps * int(strip.size()) + reel.index);
    reel.duration = 3.6 + random.unit() * 1.0;
    return reel;
}

QList<double> reelTickTimes(double target, double duration) {
    QList<double> times;
    for (int i = 1; i <= int(target); ++i) {
        // Solves the ease-out cubic for time: tile 35 of 40 leaves 0.125, whose cube root 0.5
        // means half the duration.
        const double t = duration * (1.0 - std::cbrt(1.0 - double(i) / target));
        if (times.isEmpty() || t - times.last() >= 0.05) times << t;
    }
    return times;
}
