#include "platform/calstore/ics_rules.h"

#include <algorithm>
#include <cstdlib>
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
    switch (rule.freq) {
        case ICAL_NO_RECURRENCE:
            return 0;
        case ICAL_SECONDLY_RECURRENCE:
            return perDay(86400, rule.interval);
        case ICAL_MINUTELY_RECURRENCE:
            return perDay(1440, rule.interval) * seconds;
        case ICAL_HOURLY_RECURRENCE:
            return perDay(24, rule.interval) * minutes * seconds;
        default:
            return hours * minutes * seconds;
    }
}

}  // namespace IcsRules
