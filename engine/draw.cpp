/*
 * Chooses the next activity from the catalog, the injected activities and what has been done
 * lately. dayView first gathers the facts of the day into one value, which the later steps share.
 * draw then collects a pool at the first level that admits anything; at level 0, unless it is a
 * reroll, a chain or an open anchor decides outright. Otherwise drawWeights rates the pool and
 * weightedIndex picks from it, the one step that uses the random source.
 */
#include "engine/draw.h"

#include "engine/eligibility.h"
#include "engine/starter.h"
#include "engine/sun.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

// Dropping 11 of 64 bits leaves 53, as many as a double holds exactly; scaled by 2^-53 the result
// lies in [0, 1) and cannot round up to 1.
double SystemRandom::unit() { return double(QRandomGenerator::system()->generate64() >> 11) * 0x1.0p-53; }

namespace {

constexpr qint64 kWeekMs = 604800LL * 1000;

bool isTrue(const std::optional<bool> &b) { return b.value_or(false); }

// The local day of `now` as a half-open range of instants.
struct DayRange {
    qint64 start = 0;
    qint64 end = 0;
    bool contains(const QDateTime &t) const {
        const qint64 ms = t.toMSecsSinceEpoch();
        return ms >= start && ms < end;
    }
};

DayRange dayOf(const QDateTime &now, const Cal &cal) {
    const QDate date = cal.date(now);
    return {cal.startOfDate(date).toMSecsSinceEpoch(), cal.startOfDate(date.addDays(1)).toMSecsSinceEpoch()};
}

}  // namespace

// Takes a random point below the total and subtracts the weights in turn until it falls below
// zero. With weights 1, 3, 4 and a unit of 0.25 the point is 2, then 1, then -2, so index 1 is
// returned. An empty list gives -1, which callers must not use as an index.
qsizetype Engine::weightedIndex(QList<double> weights, RandomSource &rng) {
    if (weights.isEmpty()) return -1;
    double total = 0;
    for (double w : weights) total += w;
    if (!std::isfinite(total)) {
        // Weights too large to add up: keep their proportions by scaling them
        // down by the largest, or, when some weight is itself infinite, choose
        // evenly among those.
        const double max = *std::max_element(weights.begin(), weights.end());
        for (double &w : weights) w = std::isinf(max) ? (std::isinf(w) ? 1.0 : 0.0) : w / max;
        total = 0;
        for (double w : weights) total += w;
    }
    double r = rng.unit() * total;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        r -= weights[i];
        if (r < 0) return i;
    }
    // Reached when rounding leaves the point at zero or above after the last weight, or when all
    // weights are zero.
    return weights.size() - 1;
}

Engine::DayView Engine::dayView(const Catalog &catalog, const QList<Done> &history, const QDateTime &now,
                                const QList<Done> &household, const QList<Activity> &injected, const Cal &cal) {
    const DayRange todayRange = dayOf(now, cal);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    DayView day;
    day.now = now;

    // Activities on offer: the catalog's, then injected ones with a new id.
    QSet<QString> catalogIds;
    for (const Activity &a : catalog.activities) catalogIds.insert(a.id);
    day.offer = catalog.activities;
    for (const Activity &a : injected) {
        // The set holds catalog ids only, so two injected activities sharing a new id are both
        // offered; a lookup by id finds the first.
        if (!catalogIds.contains(a.id)) day.offer.append(a);
    }

    // Today's records, not skipped, ascending by time (stable).
    for (const Done &d : history) {
        if (!isTrue(d.skipped) && todayRange.contains(d.at)) day.today.append(d);
    }
    // Later steps depend on this order: the last record drives next-chains, and the last two drive
    // the penalty for repeating a category.
    std::stable_sort(day.today.begin(), day.today.end(), [](const Done &x, const Done &y) { return x.at < y.at; });

    // The household's completed events up to now.
    for (const Done &d : household) {
        if (isTrue(d.completed) && d.at.toMSecsSinceEpoch() <= nowMs) day.householdDone.append(d);
    }

    // The week's records, as their times per activity id.
    const qint64 weekStart = nowMs - kWeekMs;
    // Skipped history records count here, unlike in today's list. The cast gives both pointers the
    // same const type, which the initializer list needs.
    for (const QList<Done> *list : {&history, static_cast<const QList<Done> *>(&day.householdDone)}) {
        for (const Done &d : *list) {
            const qint64 t = d.at.toMSecsSinceEpoch();
            if (t > weekStart) day.weekTimesById[d.id].append(t);
        }
    }

    // Activities by id, the first of a duplicated id wins.
    day.byId.reserve(day.offer.size());
    // The map holds positions in the offer, so the offer must not be reordered or shortened from
    // here on.
    for (qsizetype i = 0; i < day.offer.size(); ++i) {
        if (!day.byId.contains(day.offer[i].id)) day.byId.insert(day.offer[i].id, i);
    }

    for (qsizetype i = 0; i < day.today.size(); ++i) {
        day.todayIndexById[day.today[i].id].append(i);
        ++day.todayCountByCategory[day.today[i].category];
    }

    day.todayOffer.reserve(day.today.size());
    for (const Done &d : day.today) {
        // todayOffer runs parallel to today; -1 marks a record whose activity is not on offer.
        const qsizetype k = day.byId.value(d.id, -1);
        day.todayOffer.append(k);
        if (k >= 0 && isTrue(day.offer[k].endsDay)) day.dayClosed = true;
    }

    day.hour = cal.hourOf(now);
    const SunTimes sun = sunOnHouse(now, catalog, cal);
    day.sunriseH = sun.rise;
    day.sunsetH = sun.set;
    day.month = cal.month(now);
    day.weekday = cal.weekday(now);
    // The household after the history: on equal times a history record wins.
    day.latest = latestCompleted(day.householdDone.isEmpty() ? history : history + day.householdDone);

    // Takes all household events, completed or not: one of today's bars its room from the draw,
    // and a live note on any day sets the flag.
    for (const Done &d : household) {
        if (todayRange.contains(d.at)) day.householdToday.insert(d.id);
        if (d.note && *d.note == Done::NoteLive) day.live = true;
    }
    // Needs the latest records, so it must come after they are worked out.
    for (const Activity &a : day.offer) {
        if (isRoom(a) && !day.latest.contains(a.id)) day.neverDoneRooms.insert(a.id);
    }
    day.outdoorMinutes = outdoorMinutes(history, now, cal);
    return day;
}

// Starts from each activity's own weight, raised to at least 0.01, and multiplies in a factor for
// each rule that applies. No factor is zero, so a rule makes an activity less likely but does not
// rule it out. The results keep the pool's order, which lets the picked index be used on the pool.
QList<double> Engine::drawWeights(const QList<Activity> &pool, const Catalog &catalog, const DayView &day, int level) {
    const double hour = day.hour;
    double progress = hour - catalog.dayStart;
    // With a day from 8 to 20, hour 14 gives 6 / 12 = 0.5. A day shorter than one hour is not used
    // as a divisor; the hours since its start are clamped instead.
    if (catalog.dayEnd - catalog.dayStart >= 1) progress /= catalog.dayEnd - catalog.dayStart;
    progress = std::clamp(progress, 0.0, 1.0);

    QStringList lastCategories;
    for (qsizetype i = std::max<qsizetype>(0, day.today.size() - 2); i < day.today.size(); ++i)
        lastCategories.append(day.today[i].category);

    QList<double> weights;
    weights.reserve(pool.size());
    for (const Activity &a : pool) {
        double w = a.weight >= 0.01 ? a.weight : 0.01;  // NaN too

        const auto rule = catalog.categories.constFind(a.category);
        if (rule != catalog.categories.constEnd()) {
            const double extra = (a.category == u"home"_s && !day.neverDoneRooms.isEmpty()) ? 1 : 0;
            // The aim is the share of the target due by now. At progress 0.5 and target 4, without
            // the extra, it is 2: no blocks done give 2 * 1.5 + 1 = 4, one gives 2.5, two or three
            // give 1, and four give 0.7.
            const double aim = progress * (double(rule->target) + extra);
            const double done = double(day.todayCountByCategory.value(a.category, 0));
            w *= (aim + 1 < done) ? 0.7 : std::min(std::max(aim - done, 0.0) * 1.5 + 1, 4.0);
        }

        // Repeating a category is discouraged at level 0 only; the other levels leave this penalty
        // out.
        if (level == 0) {
            if (lastCategories.size() == 2 && lastCategories[0] == a.category && lastCategories[1] == a.category)
                w *= 0.2;
            else if (!lastCategories.isEmpty() && lastCategories.last() == a.category)
                w *= 0.4;
        }

        if (a.soft) {
            if (const auto span = parseSpan(*a.soft); span && span->contains(hour)) w *= 4;
            // Holds from 45 minutes before sunset through the rest of the day.
            if (*a.soft == u"sunset"_s && hour >= day.sunsetH - 0.75) w *= 4;
        }

        if (isRoom(a)) {
            if (day.neverDoneRooms.contains(a.id)) {
                // A room without a completed record has no mess rating to go by, so this factor
                // replaces the ones below.
                w *= 6;
            } else if (const auto it = day.latest.constFind(a.id); it != day.latest.constEnd() && it->mess) {
                if (*it->mess == 3)
                    w *= 3;
                else if (*it->mess == 2)
                    w *= 1.5;
            }
            if (day.live) w *= 2.5;
        }

        if (a.category == u"outdoors"_s && day.outdoorMinutes < 120) {
            // Counts days since Monday, so s > 2 means Thursday through Sunday: Thursday (5) gives
            // 3 and Sunday (1) gives 6.
            const int s = (day.weekday + 5) % 7;
            w *= (s > 2 && hour >= 12 && day.outdoorMinutes < 60) ? 2.0 : 1.5;
        }
        weights.append(w);
    }

    return weights;
}

Draw Engine::draw(const Catalog &catalog, const QList<Done> &history, const QDateTime &now,
                  const std::optional<QString> &avoid, bool reroll, const QList<Done> &household,
                  const QList<Activity> &injected, RandomSource &rng, const Cal &cal) {
    const DayView day = dayView(catalog, history, now, household, injected, cal);
    const DayRange todayRange = dayOf(now, cal);

    // Excluded ids: marked already done today, or within the weekly window of an
    // activity with a weekly limit; rooms of the household's events today.
    QSet<QString> excluded = day.householdToday;
    for (const Done &d : history) {
        if (!d.note || *d.note != Done::NoteAlreadyDone) continue;
        if (todayRange.contains(d.at)) {
            excluded.insert(d.id);
            continue;
        }
        const Activity *act = day.activity(d.id);
        // An already-done note from an earlier day still bars an activity with a weekly limit, as
        // long as it is later than the start of that activity's window.
        if (act && act->weeklyMax && d.at > weekWindowStart(*act, now, cal)) excluded.insert(d.id);
    }

    // The pool of the first level that has one (collected as indices into the
    // offer, then copied once at its final size).
    QList<qsizetype> members;
    int level = 0;
    // Each round tests the whole offer anew with a higher level; the avoided and excluded ids stay
    // out at every level.
    for (; level <= 3; ++level) {
        for (qsizetype i = 0; i < day.offer.size(); ++i) {
            const Activity &a = day.offer[i];
            if (avoid && *avoid == a.id) continue;
            if (excluded.contains(a.id)) continue;
            if (eligible(a, catalog, day, level, reroll, cal)) members.append(i);
        }
        if (!members.isEmpty()) break;
    }
    // Nothing fits at any level: the free choice is both the pick and the whole pool.
    if (members.isEmpty()) return Draw{freeChoice(), {freeChoice()}, false};
    QList<Activity> pool;
    pool.reserve(members.size());
    for (qsizetype i : members) pool.append(day.offer[i]);

    const double hour = day.hour;

    // Next-chains and anchors, at level 0 and not on a reroll.
    if (level == 0 && !reroll) {
        if (!day.today.isEmpty()) {
            const QString &lastId = day.today.last().id;
            for (const Activity &a : pool) {
                // `next` holds the id of the activity that this one follows, not of the one after
                // it. The first match in pool order wins, without chance.
                if (a.next && *a.next == lastId) return Draw{a, pool, true};
            }
        }
        const Activity *best = nullptr;
        double bestEnd = 0;
        for (const Activity &a : pool) {
            if (!a.anchor) continue;
            // Among open anchors the earliest end wins, so a span until 10 beats one until 12.
            // "first" and "sun" keep -1 and thus come before any span ending at 0 or later; on a
            // tie the earlier in the pool stays.
            double end = -1;
            bool open = false;
            if (*a.anchor == u"first"_s) {
                open = day.today.isEmpty();
            } else if (*a.anchor == u"sun"_s) {
                open = day.sunriseH <= hour && hour < day.sunriseH + 2.5;
            } else if (const auto span = parseSpan(*a.anchor)) {
                open = span->contains(hour);
                end = span->to;
            }
            if (open && (!best || end < bestEnd)) {
                best = &a;
                bestEnd = end;
            }
        }
        if (best) return Draw{*best, pool, true};
    }

    const QList<double> weights = drawWeights(pool, catalog, day, level);
    // The pool is not empty here, so the index is valid.
    const qsizetype pick = weightedIndex(weights, rng);
    return Draw{pool[pick], pool, false};
}

Draw Engine::draw(const Catalog &catalog, const QList<Done> &history, const QDateTime &now,
                  const std::optional<QString> &avoid, bool reroll, const QList<Done> &household,
                  const QList<Activity> &injected) {
    SystemRandom rng;
    return draw(catalog, history, now, avoid, reroll, household, injected, rng, Cal::current());
}
