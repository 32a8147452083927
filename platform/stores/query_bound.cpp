/*
 * Limits how many calendar occurrences one query hands out and merges the per-calendar lists into
 * one list by start. cut() gets each calendar's allowance from shares(), sorts a single list early
 * only if it must shrink, because keepFirstOfEach() takes list order as time order, and sorts the
 * joined result at the end. No state is kept between calls.
 */
#include "platform/stores/query_bound.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <utility>

namespace QueryBound {

namespace {

// Sorts by start, equal starts in the order they came; by the starts as
// numbers, worked out once.
void sortByStart(QList<CalEvent> &events) {
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(events.size());
    for (qsizetype i = 0; i < events.size(); ++i) order.emplace_back(events.at(i).start.toMSecsSinceEpoch(), i);
    // Positions rise along the list, so equal starts pass as sorted too, and a list already in
    // order returns without moving an event.
    if (std::is_sorted(order.begin(), order.end())) return;
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<CalEvent> out;
    out.reserve(events.size());
    for (const auto &[start, i] : order) out.append(std::move(events[i]));
    events = std::move(out);
}

}  // namespace

std::vector<qsizetype> shares(const std::vector<qsizetype> &sizes, qsizetype bound) {
    std::vector<qsizetype> out(sizes.size(), 0);
    if (std::accumulate(sizes.begin(), sizes.end(), qsizetype(0)) <= bound) return sizes;
    std::vector<std::size_t> bySize(sizes.size());
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [&](std::size_t a, std::size_t b) { return sizes[a] < sizes[b]; });
    qsizetype left = std::max<qsizetype>(0, bound);
    qsizetype rest = qsizetype(sizes.size());
    // Smallest first: sizes 2, 10, 5 with bound 11 keep the 2 (2 * 3 <= 11), then stop at the 5 (5
    // * 2 > 9).
    std::size_t next = 0;
    // Those under an even share of what is left keep all theirs.
    for (; next < bySize.size() && sizes[bySize[next]] * rest <= left; ++next, --rest) {
        out[bySize[next]] = sizes[bySize[next]];
        left -= sizes[bySize[next]];
    }
    // Reached when the bound is negative and no calendar holds anything; the division below needs
    // rest above zero.
    if (rest == 0) return out;
    // The others split the rest evenly, the first in order one more while some is over.
    std::vector<std::size_t> others(bySize.begin() + qsizetype(next), bySize.end());
    std::sort(others.begin(), others.end());
    qsizetype over = left % rest;
    // In that example the 9 left become 5 for the size 10 and 4 for the size 5. Each size here is
    // above left / rest, so the extra one never takes a share past its size.
    for (const std::size_t i : others) out[i] = left / rest + (over-- > 0 ? 1 : 0);
    return out;
}

void keepFirstOfEach(QList<CalEvent> &sorted, qsizetype share) {
    if (sorted.size() <= share) return;
    std::vector<std::pair<int, qsizetype>> order;  // (place among its event's, place in the list)
    order.reserve(sorted.size());
    QHash<QString, int> seen;
    // Ids A, A, A, B become (0,0), (1,1), (2,2), (0,3); a share of 2 then keeps places 0 and 3,
    // the first of each event.
    for (qsizetype i = 0; i < sorted.size(); ++i) order.emplace_back(seen[sorted.at(i).id]++, i);
    const auto end = order.begin() + std::max<qsizetype>(0, share);
    std::nth_element(order.begin(), end, order.end());
    std::vector<qsizetype> kept;
    kept.reserve(std::size_t(std::max<qsizetype>(0, share)));
    for (auto it = order.begin(); it != end; ++it) kept.push_back(it->second);
    std::sort(kept.begin(), kept.end());
    QList<CalEvent> out;
    out.reserve(qsizetype(kept.size()));
    for (const qsizetype i : kept) out.append(std::move(sorted[i]));
    sorted = std::move(out);
}

QList<CalEvent> cut(std::vector<QList<CalEvent>> byCalendar, qsizetype bound, CalStore::LeftOut *leftOut) {
    std::vector<qsizetype> sizes;
    sizes.reserve(byCalendar.size());
    for (const QList<CalEvent> &events : byCalendar) sizes.push_back(events.size());
    const std::vector<qsizetype> share = shares(sizes, bound);
    QList<CalEvent> out;
    out.reserve(std::accumulate(share.begin(), share.end(), qsizetype(0)));
    for (std::size_t i = 0; i < byCalendar.size(); ++i) {
        QList<CalEvent> &events = byCalendar[i];
        if (share[i] < sizes[i]) {
            // Read before the cut, since a share of 0 empties the list; here it holds at least
            // one, its size being above its share.
            const QString calendar = events.first().calendarId;
            QHash<QString, int> all;
            if (leftOut)
                for (const CalEvent &e : std::as_const(events)) ++all[e.id];
            sortByStart(events);
            keepFirstOfEach(events, share[i]);
            if (leftOut) {
                for (const CalEvent &e : std::as_const(events)) all.remove(e.id);
                CalStore::Lost &lost = (*leftOut)[calendar];
                int cutWhole = 0;
                for (const int n : std::as_const(all)) cutWhole += n;
                lost.events += int(all.size());
                // A, A, A, B, C cut to 2 keeps one A and B: 3 are cut, 1 of them C's only one, so
                // events grows by 1 and occurrences by 2.
                lost.occurrences += int(sizes[i] - share[i]) - cutWhole;
            }
        }
        for (CalEvent &e : events) out.append(std::move(e));
        events = {};
    }
    sortByStart(out);
    return out;
}

}  // namespace QueryBound
