#pragma once

#include <QtGlobal>

struct icalrecurrencetype;

// Checks on repetition rules made before libical walks them: its rule walker
// looks for the next match year after year, so a rule that can never match
// holds the caller for a fraction of a second per step.
namespace IcsRules {

// The most times in a day a rule of an event may repeat: once a minute. No
// real calendar comes near it (reminders every few minutes are the densest),
// and one event's walk at it through the widest window the program expands
// (62 days) still fits its step budget (ExpandBudget::stepsLeft, 100,000):
// 1440 * 62 = 89,280. Past it, libical's walker may go through all of those
// times of every day since the start of the rule's year inside one step: a
// rule that repeats every second of the year holds it for seconds on end.
constexpr qint64 kMaxTimesADay = 1440;

// The times in a day the rule's walker looks at, each an occurrence unless
// another part of the rule leaves it out. A rule repeating by the second,
// minute or hour is walked through every second, minute or hour its interval
// gives in a day, whichever of them its lists keep, times the seconds (and
// minutes) it lists within each; any other rule through the product of its
// hour, minute and second lists.
qint64 timesADay(const icalrecurrencetype &rule);

// The rule's month and day-of-month lists leave no day it could fall on
// (the 30th of February). Rules in another calendar scale are not judged.
bool neverMatches(const icalrecurrencetype &rule);

}  // namespace IcsRules
