/*
 * Keeps at most one listing running per day and shares its answer among the callers waiting for
 * it.
 */
#include "app/day_listings.h"

#include <utility>

void DayListings::list(int dayOffset, Listed listed) {
    Day &day = days_[dayOffset];
    if (day.running) {
        // The listing under way may predate this request, so it waits for the following one.
        day.next.push_back(std::move(listed));
        return;
    }
    day.waiting.push_back(std::move(listed));
    start(dayOffset);
}

void DayListings::start(int dayOffset) {
    days_[dayOffset].running = true;
    ding_.listDay(dayOffset, [this, alive = std::weak_ptr<bool>(alive_), dayOffset](const DayList &list) {
        if (alive.expired()) return;
        Day &day = days_[dayOffset];
        day.running = false;
        // With A waiting and B next, A is answered now and B waits on the new run.
        const std::vector<Listed> answered = std::exchange(day.waiting, std::exchange(day.next, {}));
        if (!day.waiting.empty()) start(dayOffset);
        for (const Listed &listed : answered)
            if (listed) listed(list);
    });
}
