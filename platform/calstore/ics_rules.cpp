#include "platform/calstore/ics_rules.h"

#include <QDate>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

extern "C" {
#include <libical/ical.h>
}

namespace IcsRules {

namespace {
template <std::size_t N>
std::vector<int> values(const short (&list)[N]) {
    std::vector<int> out;
    for (const short v : list) {
        if (v == ICAL_RECURRENCE_ARRAY_MAX) break;
        out.push_back(v);
    }
    return out;
}

// The length of a rule's list, or 1 when it lists nothing.
template <std::size_t N>
qint64 listed(const short (&list)[N]) {
    const qint64 n = qint64(values(list).size());
    return n ? n : 1;
}

// The times a walk that steps `interval` units at a time looks at in a day of `units`, at the most.
qint64 perDay(qint64 units, short interval) {
    const qint64 step = std::max<qint64>(1, interval);
    return (units + step - 1) / step;
}

int longestMonth(int month) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month - 1];
}

// libical walks no rule past this year.
constexpr int kLastYear = 2582;
// A rule's days are walked over four years (one of each day of the calendar,
// February 29 too), and up to twelve when its walk may take that many days
// (a month day comes back on each weekday within eleven years) ...
constexpr qint64 kSpanDays = 4 * 365 + 1, kLongSpanDays = 12 * 365 + 3;
// ... and a monthly or yearly rule's up to 400 years for its first day (the
// calendar repeats every 400 years).
constexpr int kNoDayYears = 400;

bool has(const std::vector<int> &list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Whether the list holds `v` (of 1..n), counted from the start (1) or from the end (-1).
bool hasEither(const std::vector<int> &list, int v, int n) { return has(list, v) || has(list, v - n - 1); }

// One day, as the rule parts see it.
struct Day {
    QDate date;
    int year, month, day, weekday;  // weekday as libical counts it: 1 is Sunday
    int yearDay, monthLength, yearLength;
};

// A rule's day parts (months without their leap flag; weekdays with their position).
struct DayParts {
    std::vector<int> months, monthDays, yearDays, weekNos, setPos;
    std::vector<std::pair<int, int>> days;  // position (0: every), weekday
    explicit DayParts(const icalrecurrencetype &r)
        : monthDays(values(r.by_month_day)),
          yearDays(values(r.by_year_day)),
          weekNos(values(r.by_week_no)),
          setPos(values(r.by_set_pos)) {
        for (const int m : values(r.by_month)) months.push_back(icalrecurrencetype_month_month(short(m)));
        for (const int d : values(r.by_day))
            days.emplace_back(icalrecurrencetype_day_position(short(d)), icalrecurrencetype_day_day_of_week(short(d)));
    }
    bool inMonths(const Day &d) const { return months.empty() || has(months, d.month); }
    // A listed weekday; a numbered one ("-1FR") counts in the day's month or year.
    bool onDays(const Day &d, bool inMonth) const {
        const int at = inMonth ? d.day : d.yearDay, length = inMonth ? d.monthLength : d.yearLength;
        for (const auto &[position, weekday] : days)
            if (weekday == d.weekday &&
                (position == 0 || position == (position > 0 ? (at - 1) / 7 + 1 : -((length - at) / 7 + 1))))
                return true;
        return false;
    }
};

// Weeks start on `weekStart`; week 1 is the first with four days in the year (libical's and ISO 8601's rule).
int weeksIn(int year, int weekStart) {
    const int first = (QDate(year, 1, 1).dayOfWeek() % 7 + 1 - weekStart + 7) % 7;
    return first == 3 || (first == 2 && QDate::isLeapYear(year)) ? 53 : 52;
}
int weekNo(const Day &d, int weekStart) {
    const int fourth = d.yearDay - (d.weekday - weekStart + 7) % 7 + 3;  // of the day's week, in the day's year
    if (fourth < 1) return weeksIn(d.year - 1, weekStart);
    return fourth > d.yearLength ? 1 : (fourth - 1) / 7 + 1;
}

// Whether libical can put an occurrence on the day (in a month or year its
// interval walks), its times aside. Rules repeating daily or more often are
// walked day by day and each part must hold the day's own number: libical
// never matches a day counted from the end or a numbered weekday there. A
// weekly rule's walked days are its weekdays (see walks()), only its months
// leave some out. A monthly or yearly rule lists its days in each period, as
// libical's defaults fill in what it leaves out: the day (and month) of
// DTSTART; weekdays replace them, or, with month days listed, keep those.
bool keeps(const icalrecurrencetype &r, const DayParts &p, const Day &d, const Day &start) {
    const int weekStart = r.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : r.week_start;
    switch (r.freq) {
        case ICAL_YEARLY_RECURRENCE: {
            if (!p.yearDays.empty())
                return hasEither(p.yearDays, d.yearDay, d.yearLength) && (p.days.empty() || p.onDays(d, false));
            if (!p.weekNos.empty())
                return hasEither(p.weekNos, weekNo(d, weekStart), weeksIn(d.year, weekStart)) &&
                       (p.days.empty() ? d.weekday == start.weekday : p.onDays(d, !p.months.empty()) && p.inMonths(d));
            const bool listed =
                (p.months.empty() ? d.month == start.month : has(p.months, d.month)) &&
                (p.monthDays.empty() ? d.day == start.day : hasEither(p.monthDays, d.day, d.monthLength));
            if (p.days.empty()) return listed;
            return p.onDays(d, !p.months.empty()) && p.inMonths(d) && (p.monthDays.empty() || listed);
        }
        case ICAL_MONTHLY_RECURRENCE:
            return p.inMonths(d) &&
                   (p.monthDays.empty() ? !p.days.empty() || d.day == start.day
                                        : hasEither(p.monthDays, d.day, d.monthLength)) &&
                   (p.days.empty() || p.onDays(d, true));
        case ICAL_WEEKLY_RECURRENCE:
            return p.inMonths(d);
        default:
            return p.inMonths(d) && (p.monthDays.empty() || has(p.monthDays, d.day)) &&
                   (p.yearDays.empty() || has(p.yearDays, d.yearDay)) &&
                   (p.days.empty() || std::find(p.days.begin(), p.days.end(), std::pair(0, d.weekday)) != p.days.end());
    }
}

Day dayOf(const QDate &d) {
    return Day{d, d.year(), d.month(), d.day(), d.dayOfWeek() % 7 + 1, d.dayOfYear(), d.daysInMonth(), d.daysInYear()};
}

// The days of the month that starts on `first`.
void addMonth(const QDate &first, std::vector<Day> &out) {
    const int year = first.year(), month = first.month(), length = first.daysInMonth(), yearLength = first.daysInYear(),
              weekday = first.dayOfWeek() % 7, yearDay = first.dayOfYear();
    for (int i = 0; i < length; ++i)
        out.push_back(
            Day{first.addDays(i), year, month, i + 1, (weekday + i) % 7 + 1, yearDay + i, length, yearLength});
}
}  // namespace

bool neverMatches(const icalrecurrencetype &rule) {
    if (rule.rscale && *rule.rscale) return false;
    const std::vector<int> days = values(rule.by_month_day);
    if (days.empty()) return false;
    std::vector<int> months;
    for (const int m : values(rule.by_month)) months.push_back(icalrecurrencetype_month_month(short(m)));
    if (months.empty())
        for (int m = 1; m <= 12; ++m) months.push_back(m);
    for (const int m : months) {
        if (m < 1 || m > 12) continue;
        for (const int d : days)
            if (d != 0 && std::abs(d) <= longestMonth(m)) return false;
    }
    return true;
}

qint64 timesADay(const icalrecurrencetype &rule) {
    const qint64 seconds = listed(rule.by_second), minutes = listed(rule.by_minute), hours = listed(rule.by_hour);
    const auto own = [](const auto &list, qint64 walked) { return values(list).empty() ? 0 : walked; };
    switch (rule.freq) {
        case ICAL_NO_RECURRENCE:
            return 0;
        case ICAL_SECONDLY_RECURRENCE:
            return std::max(perDay(86400, rule.interval), own(rule.by_second, 1440 * seconds));
        case ICAL_MINUTELY_RECURRENCE:
            return std::max(perDay(1440, rule.interval), own(rule.by_minute, 24 * minutes)) * seconds;
        case ICAL_HOURLY_RECURRENCE:
            return std::max(perDay(24, rule.interval), own(rule.by_hour, hours)) * minutes * seconds;
        default:
            return hours * minutes * seconds;
    }
}

qint64 stepTimes(const icalrecurrencetype &rule, const icaltimetype &start) {
    const qint64 times = timesADay(rule);
    const QDate first(start.year, start.month, start.day);
    if (times <= 0 || (rule.rscale && *rule.rscale) || !first.isValid()) return times;
    const DayParts p(rule);
    const Day from = dayOf(first);
    bool weekdays[8] = {};  // a weekly rule's
    for (const auto &d : p.days) weekdays[d.second] = true;
    if (p.days.empty()) weekdays[from.weekday] = true;
    // A weekly walk starts at the first of its weekdays in the week of its start.
    const qint64 least = rule.freq == ICAL_WEEKLY_RECURRENCE ? std::count(weekdays, weekdays + 8, true) * times : times;
    const bool byPeriod = rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE;
    const bool leavesDays = rule.freq == ICAL_WEEKLY_RECURRENCE
                                ? !p.months.empty()
                                : !p.months.empty() || !p.monthDays.empty() || !p.yearDays.empty() || !p.days.empty() ||
                                      (byPeriod && (!p.weekNos.empty() || !p.setPos.empty()));
    if (!leavesDays) return least;  // every day it walks holds an occurrence

    const qint64 interval = std::max<qint64>(1, rule.interval);
    const qint64 mostDays = kMaxStepTimes / times;  // the most days one step may walk through
    const int weekStart = rule.week_start == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : rule.week_start;
    const QDate until =
        icaltime_is_null_time(rule.until) ? QDate() : QDate(rule.until.year, rule.until.month, rule.until.day);
    // Whether libical's walk goes through the day `index` days after DTSTART's:
    // every day for a rule repeating by the hour, minute or second; every
    // INTERVAL days for a daily one; its weekdays of every INTERVAL weeks for a
    // weekly one. (A day of a month or year the interval skips holds no occurrence.)
    const auto walks = [&](const Day &d, qint64 index) {
        switch (rule.freq) {
            case ICAL_DAILY_RECURRENCE:
                return index % interval == 0;
            case ICAL_WEEKLY_RECURRENCE:
                return weekdays[d.weekday] && (index + (from.weekday - weekStart + 7) % 7) / 7 % interval == 0;
            default:
                return true;
        }
    };

    qint64 longest = 0;  // the most days one step walks through (by period: the most days a period keeps)
    qint64 run = 0, kept = 0, walked = 0;
    std::vector<Day> period;  // a month, or a year for a yearly rule
    std::vector<char> keep;
    const QDate begin(first.year(), rule.freq == ICAL_YEARLY_RECURRENCE ? 1 : first.month(), 1);
    for (QDate month = begin; month.year() <= kLastYear; month = month.addMonths(1)) {
        addMonth(month, period);
        if (rule.freq == ICAL_YEARLY_RECURRENCE && month.month() < 12) continue;
        const qint64 periods = rule.freq == ICAL_YEARLY_RECURRENCE
                                   ? month.year() - first.year()
                                   : (month.year() - first.year()) * 12 + month.month() - first.month();
        keep.assign(period.size(), 0);
        if (!byPeriod || periods % interval == 0)
            for (std::size_t i = 0; i < period.size(); ++i) keep[i] = keeps(rule, p, period[i], from);
        if (byPeriod && !p.setPos.empty()) {
            const int total = int(std::count(keep.begin(), keep.end(), 1));
            int at = 0;
            for (char &k : keep)
                if (k) k = has(p.setPos, ++at) || has(p.setPos, at - total - 1);
        }
        const qint64 last = first.daysTo(period.back().date);
        if (byPeriod) {
            // libical walks all of a period's days before a start within it.
            const qint64 days = std::count(keep.begin(), keep.end(), 1);
            if (days > mostDays) return days * times;
            longest = std::max(longest, days);
            for (std::size_t i = 0; i < period.size(); ++i) kept += keep[i] && period[i].date >= first;
            if (kept && last >= kSpanDays) break;
            if (!kept && month.year() - first.year() >= kNoDayYears) return kNoDay;
        } else {
            bool ended = false;
            for (std::size_t i = 0; i < period.size() && !ended; ++i) {
                const qint64 index = first.daysTo(period[i].date);
                ended = (until.isValid() && period[i].date > until) || (rule.count > 0 && kept >= rule.count);
                if (index < 0 || ended || !walks(period[i], index)) continue;
                ++walked;
                if (keep[i]) {
                    ++kept;
                    run = 0;
                } else if (++run + 1 > mostDays) {
                    return (run + 1) * times;
                }
                longest = std::max(longest, run);
            }
            if (ended) return std::max(least, (longest + 1) * times);
            if (last >= kLongSpanDays || (last >= kSpanDays && walked > mostDays)) break;
        }
        period.clear();
    }
    if (!kept) return kNoDay;
    return std::max(least, (byPeriod ? longest : longest + 1) * times);
}

}  // namespace IcsRules
