#pragma once

#include <QtGlobal>
#include <limits>

struct icalrecurrencetype;
struct icaltimetype;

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
// minutes) it lists within each; when it lists its own seconds (minutes,
// hours), libical walks them in every minute (hour, day) whatever the
// interval, if that is more. Any other rule is walked through the product of
// its hour, minute and second lists.
qint64 timesADay(const icalrecurrencetype &rule);

// The most times one step of libical's walk may look at: a week of times at
// once a minute, 7 * 1440 = 10,080. libical spends some 30 to 80 nanoseconds
// on each time it passes over (a step that gives an occurrence costs a
// microsecond and a half), so such a step stays under a millisecond, and the
// step budgets of an expansion bound its time. Every minute of one day
// a week, the densest rule with days left out that calendars hold, walks just
// that far in one step: the rest of one of its days and the six days to the
// next. A rule walked every minute that falls only on February 29 looks at
// four years of minutes in one step, seconds on end.
constexpr qint64 kMaxStepTimes = 7 * kMaxTimesADay;
// What stepTimes gives for a rule that matches no day at all.
constexpr qint64 kNoDay = std::numeric_limits<qint64>::max();

// The most times one step of libical's walk of the rule, started at `start`
// (DTSTART as written), may look at: its times a day, times the most days one
// step walks through. libical walks every day of a rule repeating daily or
// more often (every INTERVAL days for a daily rule) and the listed weekdays of
// a weekly one, one time after the other, leaving out the days its month, day
// and weekday parts reject: one step walks from one day it keeps to the next.
// A rule repeating monthly or yearly goes to its next month or year at once,
// but a walk started within one goes through all of its earlier days there.
// The rule's day parts are walked from `start`, as libical reads them, over
// four years and up to twelve (or the longest walk allowed, if less). kNoDay
// when no day matches in that span, or, for a monthly or yearly rule, in 400
// years (libical then looks through 18,000 years for one). Past kMaxStepTimes
// the walk stops: it gives the first count past it found.
qint64 stepTimes(const icalrecurrencetype &rule, const icaltimetype &start);

// The rule's month and day-of-month lists leave no day it could fall on
// (the 30th of February). Rules in another calendar scale are not judged.
bool neverMatches(const icalrecurrencetype &rule);

}  // namespace IcsRules
