#include "platform/calstore/ics_rules.h"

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

}  // namespace IcsRules
