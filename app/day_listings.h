#pragma once

#include "ports/calendar_bridge.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A day's events for the views that show them, listed by the calendar bridge
// off the main thread: one listing of a day at a time; those who ask while it
// runs get the one that follows it (what they asked after may have changed),
// however many they are. Main thread only.
class DayListings {
public:
    using Listed = std::function<void(const DayList &)>;

    explicit DayListings(CalendarBridge &ding) : ding_(ding) {}
    // `listed` runs once the day is listed: later, or at once when the bridge
    // has nothing to list; never after this object has gone.
    void list(int dayOffset, Listed listed);

private:
    struct Day {
        bool running = false;
        std::vector<Listed> waiting;  // for the listing that runs
        std::vector<Listed> next;     // for the one after it
    };
    void start(int dayOffset);

    CalendarBridge &ding_;
    std::map<int, Day> days_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
