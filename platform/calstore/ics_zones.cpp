/*
 * Bounds the work that a calendar's own time-zone definitions can cause by estimating, without
 * walking them, how many offset changes their rules produce. Each definition that the caller
 * doesn't already know has its parts trimmed of ended rules, moved to later years where possible
 * and counted. Definitions are then admitted from the cheapest up until the file's shared
 * allowance runs out; the rest are turned into plain UTC inside the parsed tree and reported with
 * a reason. The tree is edited in place, so this has to run before anything expands those zones.
 */
#include "platform/calstore/ics_zones.h"

#include "platform/calstore/ics_rules.h"

#include <algorithm>
#include <tuple>
#include <numeric>
#include <optional>
#include <vector>

extern "C" {
#include <libical/ical.h>
}

namespace IcsZones {

namespace {

template <std::size_t N>
int listSize(const short (&list)[N]) {
    // A completely filled list has no end marker, hence the bound on N.
    int n = 0;
    while (n < int(N) && list[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    return n;
}

// The most onsets a rule adds from `fromYear` to kLastYear, or nothing (with the
// reason) when it is of a kind time zones never use.
std::optional<qint64> ruleOnsets(const icalrecurrencetype &r, int fromYear, QString *why) {
    // Besides refusing odd rules, this leaves just two frequencies, which the arithmetic below
    // relies on: anything not yearly is taken as monthly.
    if (r.freq != ICAL_YEARLY_RECURRENCE && r.freq != ICAL_MONTHLY_RECURRENCE) {
        *why = QStringLiteral("repeats more often than monthly");
        return std::nullopt;
    }
    bool ordinalDay = false;
    for (int i = 0; i < listSize(r.by_day); ++i) ordinalDay = ordinalDay || icalrecurrencetype_day_position(r.by_day[i]);
    if ((r.rscale && *r.rscale) || listSize(r.by_second) || listSize(r.by_minute) || listSize(r.by_hour) ||
        listSize(r.by_year_day) || listSize(r.by_week_no) || listSize(r.by_set_pos) ||
        (ordinalDay && listSize(r.by_month_day))) {
        *why = QStringLiteral("has rule parts no time zone uses");
        return std::nullopt;
    }
    // Comes after the RSCALE test because neverMatches answers false for other calendar scales.
    if (IcsRules::neverMatches(r)) {
        *why = QStringLiteral("has a rule that never matches");
        return std::nullopt;
    }
    const int last = icaltime_is_null_time(r.until) ? kLastYear : std::min(kLastYear, r.until.year);
    // A rule that ends before the counted span is acceptable and adds nothing, unlike the refusals
    // above.
    if (last < fromYear) return 0;
    const qint64 interval = std::max<qint64>(1, r.interval);
    const qint64 years = last - fromYear + 1;
    // Rounded up because the first period counts: 10 years at interval 3 give (10 + 2) / 3 = 4
    // periods, years 0, 3, 6 and 9.
    const qint64 periods = r.freq == ICAL_YEARLY_RECURRENCE ? (years + interval - 1) / interval
                                                            : (years * 12 + interval - 1) / interval;
    const bool byDays = listSize(r.by_day) || listSize(r.by_month_day);
    // In a monthly rule BYMONTH can only leave periods out, so it never multiplies. A yearly rule
    // with days but no months may hit all twelve.
    const qint64 months =
        r.freq == ICAL_MONTHLY_RECURRENCE ? 1 : listSize(r.by_month) ? listSize(r.by_month) : byDays ? 12 : 1;
    qint64 days = 1;
    if (listSize(r.by_month_day)) {
        days = listSize(r.by_month_day);
    } else if (listSize(r.by_day)) {
        days = 0;
        // A plain weekday falls at most five times in a month, a numbered one once. Yearly
        // BYDAY=SU without months thus counts 12 * 5 = 60 a year, above the real 52 or 53; the
        // estimate may be high.
        for (int i = 0; i < listSize(r.by_day); ++i) days += icalrecurrencetype_day_position(r.by_day[i]) ? 1 : 5;
    }
    qint64 onsets = periods * months * days;
    if (r.count > 0) onsets = std::min<qint64>(onsets, r.count);
    return onsets;
}

// The first year at or after kSaneYear on which a rule from `year` still has
// an onset where it had one: its interval counted in years or months.
int saneStartYear(const icalrecurrencetype &r, int year) {
    const int interval = std::max<int>(1, r.interval);
    // Finds the fewest whole years that are a multiple of the interval. Every 18 months: 18 /
    // gcd(18, 12) = 3 years, which is two intervals, so the month stays the same.
    const int step = r.freq == ICAL_MONTHLY_RECURRENCE ? interval / std::gcd(interval, 12) : interval;
    const int behind = kSaneYear - year;
    // Rounds up to whole steps: 7 years behind with a step of 3 moves the start by 9. Callers pass
    // a year before kSaneYear.
    return year + (behind + step - 1) / step * step;
}

// Moves the rules of one STANDARD or DAYLIGHT part into the years the program
// reads and gives the most onsets it then has, or nothing with the reason.
std::optional<qint64> partOnsets(icalcomponent *part, QString *why) {
    icalproperty *startProp = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
    if (!startProp) return 0;  // libical adds no onset without a start
    icaltimetype start = icalproperty_get_dtstart(startProp);
    // The start is an onset by itself, even if no rule is left.
    qint64 onsets = 1 + icalcomponent_count_properties(part, ICAL_RDATE_PROPERTY);
    std::vector<icalproperty *> ended;
    bool moved = false;
    for (icalproperty *p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype r = icalproperty_get_rrule(p);
        // Tested before the count, so a counted rule that also ended this early is dropped instead
        // of failing the whole part.
        if (!icaltime_is_null_time(r.until) && r.until.year < kSaneYear) {
            // Only noted here: removing a property during the loop would disturb the component's
            // single iterator.
            ended.push_back(p);
            continue;
        }
        int from = start.year;
        if (start.year < kSaneYear) {
            if (r.count > 0) {  // a counted rule can't be moved without walking it
                *why = QStringLiteral("has a counted rule from before %1").arg(kSaneYear);
                return std::nullopt;
            }
            from = saneStartYear(r, start.year);
            moved = true;
        }
        const std::optional<qint64> n = ruleOnsets(r, from, why);
        if (!n) return std::nullopt;
        onsets += *n;
    }
    for (icalproperty *p : ended) {
        icalcomponent_remove_property(part, p);
        // Removing a property only detaches it; it must be freed separately.
        icalproperty_free(p);
    }
    // 29 February stays where it is, as the year moved to may not have that day.
    if (moved && !(start.month == 2 && start.day == 29)) {
        // All rules of a part share its start: the latest year any of them needs.
        int year = start.year;
        for (icalproperty *p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY))
            year = std::max(year, saneStartYear(icalproperty_get_rrule(p), start.year));
        start.year = year;
        icalproperty_set_dtstart(startProp, start);
    }
    return onsets;
}

// The definition's parts replaced by one that keeps UTC for ever.
void makeUtc(icalcomponent *zone) {
    // Gathered first so that the removals don't disturb the iteration. The zone's own properties,
    // TZID among them, are kept, so times naming the zone still find it.
    std::vector<icalcomponent *> parts;
    for (icalcomponent *c = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT))
        parts.push_back(c);
    for (icalcomponent *c : parts) {
        icalcomponent_remove_component(zone, c);
        icalcomponent_free(c);
    }
    icaltimetype start = icaltime_null_time();
    start.year = kSaneYear;
    start.month = 1;
    start.day = 1;
    // With no rule and both offsets zero, this part has a single onset. The zone takes ownership
    // of it when it is added.
    icalcomponent *part = icalcomponent_new(ICAL_XSTANDARD_COMPONENT);
    icalcomponent_add_property(part, icalproperty_new_dtstart(start));
    icalcomponent_add_property(part, icalproperty_new_tzoffsetfrom(0));
    icalcomponent_add_property(part, icalproperty_new_tzoffsetto(0));
    icalcomponent_add_component(zone, part);
}

}  // namespace

// Works in two passes, since the shared allowance can only be given out by cost once every
// candidate has been counted. `onsets` is reset even on an early return and sums only the
// definitions that stay.
QList<Replaced> tame(icalcomponent *root, const std::function<bool(const QByteArray &)> &known, qint64 *onsets) {
    QList<Replaced> out;
    if (onsets) *onsets = 0;
    if (!root || icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) return out;
    struct Zone {
        icalcomponent *component;
        QByteArray tzid;
        qint64 onsets = 0;
        // An empty reason means the definition is still accepted; both passes test this.
        QString why;
    };
    std::vector<Zone> zones;
    for (icalcomponent *zone = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); zone;
         zone = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *idProp = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        const char *tzid = idProp ? icalproperty_get_tzid(idProp) : nullptr;
        // Known zones are left untouched and take nothing from the allowance.
        if (!tzid || !*tzid || (known && known(QByteArray(tzid)))) continue;
        Zone z{zone, QByteArray(tzid), 0, QString()};
        // The first refused part ends the loop, as the whole definition will be replaced anyway.
        for (icalcomponent *part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part && z.why.isEmpty();
             part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(part);
            if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
            const std::optional<qint64> n = partOnsets(part, &z.why);
            if (n) z.onsets += *n;
        }
        if (z.why.isEmpty() && z.onsets > kMaxOnsets)
            z.why = QStringLiteral("changes its offset more than %1 times").arg(kMaxOnsets);
        zones.push_back(std::move(z));
    }
    // The file's budget goes to the cheapest definitions first, so the most of them stay.
    std::sort(zones.begin(), zones.end(),
              [](const Zone &a, const Zone &b) { return std::tie(a.onsets, a.tzid) < std::tie(b.onsets, b.tzid); });
    // With 10 onsets left and zones of 3, 4 and 5, the first two stay and leave 3, so the third
    // becomes UTC. The TZID breaks ties in the sort, so the choice between equally costly zones
    // with different names doesn't hang on file order.
    qint64 fileLeft = kMaxFileOnsets;
    for (Zone &z : zones) {
        if (z.why.isEmpty() && z.onsets > fileLeft)
            z.why = QStringLiteral("would make the file's zones change their offsets more than %1 times")
                        .arg(kMaxFileOnsets);
        if (z.why.isEmpty()) {
            // Refused definitions never reach this, so they don't use up what others could have.
            fileLeft -= z.onsets;
            if (onsets) *onsets += z.onsets;
            continue;
        }
        out.append(Replaced{z.tzid, z.why});
        makeUtc(z.component);
    }
    return out;
}

}  // namespace IcsZones
