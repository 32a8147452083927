/*
 * Decides whether one activity may be drawn at a given moment, as a chain of refusals in which the
 * first failing rule ends the check. The rules read today's records and tallies from a DayView
 * built beforehand, and higher relaxation levels skip part of the chain. For the weekly rule, one
 * helper derives the limit from the latest completion and another the instant after which records
 * count. The remaining functions parse time spans, pick latest completions and sum outdoor
 * minutes.
 */
#include "engine/eligibility.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kWeekMs = 604800LL * 1000;

bool isTrue(const std::optional<bool> &b) { return b.value_or(false); }

bool hasGroup(const Activity &a, const QString &name) { return a.groups && a.groups->contains(name); }

// Milliseconds from `from` to `to` (negative when `to` is earlier).
qint64 msBetween(const QDateTime &from, const QDateTime &to) {
    return to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch();
}

}  // namespace

double Engine::hourOf(const QDateTime &t, const Cal &cal) { return cal.hourOf(t); }

// Rules without a level test hold at every level: switched off, the daily maximum, the "vig" and
// "caff" hours, group caps, the weekly limit and the day-closing match. Moving one of them below
// the early returns for level 2 or level 1 would silently relax it.
bool Engine::eligible(const Activity &a, const Catalog &catalog, const DayView &day, int level, bool reroll,
                      const Cal &cal) {
    const QList<Done> &today = day.today;
    const double hour = day.hour;

    // 1. Switched off.
    if (isTrue(a.off)) return false;

    // 2. Daily repeats.
    const QList<qsizetype> ownIndices = day.todayIndexById.value(a.id);
    const qint64 own = ownIndices.size();
    const Done *lastOwn = own ? &today[ownIndices.last()] : nullptr;
    if (own >= a.maxPerDay) return false;

    // 3. Fixed hours of group names.
    if (hasGroup(a, u"vig"_s) && hour >= 18) return false;
    if (hasGroup(a, u"caff"_s) && hour >= 14) return false;
    // A reroll bars "screen" activities at any hour, not just from 20:00; level 3 lifts both bars.
    if (level <= 2 && hasGroup(a, u"screen"_s) && (hour >= 20 || reroll)) return false;

    // 4. Group rules.
    if (a.groups) {
        for (const QString &name : *a.groups) {
            const auto rule = catalog.groups.constFind(name);
            // A group name without a rule in the catalog sets no limit.
            if (rule == catalog.groups.constEnd()) continue;
            qint64 count = 0;
            const Done *lastInGroup = nullptr;
            for (qsizetype i = 0; i < today.size(); ++i) {
                // Membership comes from the activity now on offer, so a record whose activity is
                // gone counts towards no group. The category cap below still counts it, by the
                // category text stored in the record.
                const Activity *act = day.todayActivity(i);
                if (act && hasGroup(*act, name)) {
                    ++count;
                    lastInGroup = &today[i];
                }
            }
            if (count >= rule->cap) return false;
            // With a gap of 90 and the last group record at 10:00, 11:29 is refused and 11:30
            // passes.
            if (level == 0 && rule->gap && lastInGroup && msBetween(lastInGroup->at, day.now) < *rule->gap * 60 * 1000)
                return false;
        }
    }

    // 5. Category cap.
    if (level <= 2) {
        const auto rule = catalog.categories.constFind(a.category);
        if (rule != catalog.categories.constEnd()) {
            if (day.todayCountByCategory.value(a.category, 0) >= rule->cap) return false;
        }
    }

    // 6. Weekly limit.
    if (const auto limit = weeklyLimit(a, day.latest)) {
        const qint64 since = weekWindowStart(a, day.now, cal).toMSecsSinceEpoch();
        qint64 count = 0;
        // The comparison is strict: a record exactly at the window start does not count.
        for (qint64 t : day.weekTimesById.value(a.id)) count += t > since;
        if (count >= *limit) return false;
    }

    // 7. First break of the day.
    if (level <= 2 && today.isEmpty() && (isTrue(a.notFirst) || hasGroup(a, u"screen"_s))) return false;

    // 8., 9. Months and weekdays.
    if (level <= 2 && a.months && !a.months->contains(day.month)) return false;
    if (level <= 2 && a.days && !a.days->contains(day.weekday)) return false;

    // 10. Day-closing pairs.
    if (day.dayClosed != isTrue(a.afterDay)) return false;

    // 11. Levels 2 and 3: only the sunset bound of daylight activities remains.
    if (level >= 2) return !(isTrue(a.daylight) && hour > day.sunsetH);

    // 12. Levels 0 and 1: the time rules.
    if (hour < a.from || hour >= a.to) return false;
    // With sunset at 18.0 the last permitted time is 17:35; from level 2 on it would be 18:00.
    if (isTrue(a.daylight) && hour > day.sunsetH - 25.0 / 60.0) return false;
    if (a.anchor && *a.anchor == u"sun"_s && (hour < day.sunriseH - 0.25 || hour >= day.sunriseH + 3)) return false;
    if (a.soft && *a.soft == u"sunset"_s && (hour < day.sunsetH - 1.25 || hour > day.sunsetH + 0.25)) return false;
    if (level == 1) return true;

    // 13. Level 0: spacing.
    if (a.minGap && lastOwn && msBetween(lastOwn->at, day.now) < *a.minGap * 60 * 1000) return false;
    if (a.category == u"play"_s && !today.isEmpty() && today.last().category == u"play"_s) return false;
    if (isTrue(a.seated)) {
        int seatedInRow = 0, found = 0;
        // With a single record today the start index is clamped to 0 and `found` stays at 1, so
        // nothing is refused. A record not on offer likewise leaves the pair incomplete.
        for (qsizetype i = std::max<qsizetype>(0, today.size() - 2); i < today.size(); ++i) {
            const Activity *act = day.todayActivity(i);
            if (!act) continue;
            ++found;
            seatedInRow += isTrue(act->seated);
        }
        if (found == 2 && seatedInRow == 2) return false;
    }
    return true;
}

QDateTime Engine::weekWindowStart(const Activity &a, const QDateTime &now, const Cal &cal) {
    const QDateTime weekAgo = now.toUTC().addMSecs(-kWeekMs);
    if (!a.days || a.days->isEmpty() || a.days->size() >= 7) return weekAgo;

    const QDate today = cal.date(now);
    // Counts the allowed days directly before today; today itself is not tested. For Saturday and
    // Sunday, on a Sunday at 10:00, run becomes 1 and the window opens around Saturday's start. A
    // record from last Sunday at 15:00, though less than 7×24 h old, no longer counts.
    int run = 0;
    while (run < 6 && a.days->contains(Cal::weekdayOf(today.addDays(-(run + 1))))) ++run;
    const QDate first = today.addDays(-run);
    const QDateTime runStart = first.isValid() ? cal.startOfDate(first) : QDateTime();
    if (!runStart.isValid()) return weekAgo;
    // One second earlier, because eligible() compares strictly and a record at the very start of
    // the day must count.
    const QDateTime candidate = runStart.addSecs(-1);
    return candidate > weekAgo ? candidate : weekAgo;
}

std::optional<qint64> Engine::weeklyLimit(const Activity &a, const QHash<QString, Done> &latest) {
    if (!a.weeklyMax) return std::nullopt;
    const qint64 max = *a.weeklyMax;
    if (isRoom(a)) {
        const auto it = latest.constFind(a.id);
        if (it != latest.constEnd() && it->mess) {
            // The rating can only raise the limit: with a mess of 3, a weeklyMax of 1 becomes 3,
            // while 4 stays 4.
            if (*it->mess >= 3) return std::max<qint64>(max, 3);
            if (*it->mess == 2) return std::max<qint64>(max, 2);
        }
    }
    return max;
}

std::optional<Engine::Span> Engine::parseSpan(const QString &text) {
    static const QRegularExpression number(u"^[0-9]+(\\.[0-9]+)?$"_s);
    const QStringList pieces = text.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() != 2) return std::nullopt;
    QList<double> values;
    for (const QString &piece : pieces) {
        QList<double> numbers;
        for (const QString &part : piece.split(u':', Qt::SkipEmptyParts)) {
            if (number.match(part).hasMatch()) numbers.append(part.toDouble());
        }
        if (numbers.isEmpty()) return std::nullopt;  // a piece without a value: no span
        // "7:30" gives 7 + 30 / 60 = 7.5. Parts after the second are ignored, and minutes are not
        // bounded, so "7:75" gives 8.25.
        values.append(numbers.size() >= 2 ? numbers[0] + numbers[1] / 60.0 : numbers[0]);
    }
    return Span{values[0], values[1]};
}

QHash<QString, Done> Engine::latestCompleted(const QList<Done> &records) {
    // Holds pointers into `records`, which stays unchanged here, so only the winning records are
    // copied at the end.
    QHash<QString, const Done *> kept;
    for (const Done &d : records) {
        if (!isTrue(d.completed)) continue;
        // A new id starts with a null slot, which the next line fills without comparing times.
        const Done *&slot = kept[d.id];
        if (!slot || d.at > slot->at) slot = &d;
    }
    QHash<QString, Done> latest;
    latest.reserve(kept.size());
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) latest.insert(it.key(), **it);
    return latest;
}

double Engine::outdoorMinutes(const QList<Done> &history, const QDateTime &now, const Cal &) {
    const qint64 end = now.toMSecsSinceEpoch();
    const qint64 start = end - kWeekMs;
    double sum = 0;
    for (const Done &d : history) {
        if (!isTrue(d.completed) || d.category != u"outdoors"_s) continue;
        const qint64 t = d.at.toMSecsSinceEpoch();
        // The window excludes its start and includes `now`; later records are left out. Stored
        // minutes of 0 count as 0, not as 25.
        if (t > start && t <= end) sum += d.mins.value_or(25.0);
    }
    return sum;
}
