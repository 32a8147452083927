// A day's events for the screens, listed by the bridge off the main thread:
// one listing of a day at a time, those who ask meanwhile served by one more.
#include "app/day_listings.h"
#include "fake_calendar_bridge.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList titles(const QList<DayEvent> &events) {
    QStringList out;
    for (const DayEvent &e : events) out << e.title;
    return out;
}

TEST(DayListings, OneListingOfADayAtATimeAndOneMoreForThoseWhoAskedMeanwhile) {
    FakeCalendarBridge ding;
    ding.holdLists = true;
    ding.dayEvents[0] = {DayEvent{"Standup", "Work", "work/mine", "9:00 AM\u20139:15 AM"}};
    ding.dayEvents[1] = {DayEvent{"Review", "Work", "work/mine", "2:00 PM\u20133:00 PM"}};
    auto days = std::make_unique<DayListings>(ding);
    QStringList heard;
    auto asker = [&](const QString &who) {
        return [&heard, who](const DayList &list) { heard << who + ": " + titles(list.events).join(','); };
    };

    days->list(0, asker("first"));
    days->list(1, asker("tomorrow"));  // another day lists beside it
    ASSERT_EQ(ding.heldLists.size(), 2);
    days->list(0, asker("second"));
    days->list(0, asker("third"));
    EXPECT_EQ(ding.heldLists.size(), 2) << "the day's listing runs: the later askers wait for the next";

    ding.dayEvents[0].append(DayEvent{"Lunch", "Home", "family/other", "12:00 PM\u20131:00 PM"});
    ding.answerLists();
    EXPECT_EQ(heard, QStringList({"first: Standup", "tomorrow: Review"}));
    ASSERT_EQ(ding.heldLists.size(), 1) << "one more listing for both who asked meanwhile";
    ding.answerLists();
    EXPECT_EQ(heard, QStringList({"first: Standup", "tomorrow: Review", "second: Standup,Lunch",
                                  "third: Standup,Lunch"}));
    EXPECT_TRUE(ding.heldLists.isEmpty());

    // Answered at once: the asker hears it in the call. Gone before the answer: nobody hears it.
    ding.holdLists = false;
    days->list(1, asker("at once"));
    EXPECT_EQ(heard.last(), "at once: Review");
    ding.holdLists = true;
    days->list(0, asker("too late"));
    days.reset();
    ding.answerLists();
    EXPECT_FALSE(heard.last().startsWith("too late"));
}

}  // namespace
