#pragma once
// The hard filter of the break engine: may one activity come up as the next
// break at a given moment, at relaxation level 0 (every rule) to 3 (fewest
// rules), and the small helpers it shares with the draw.
//
// All pure functions of their arguments.

#include "engine/cal.h"
#include "engine/records.h"

#include <QHash>
#include <QSet>

namespace Engine {

// A parsed time span "H:MM-H:MM" in fractional hours (not ordered or bounded).
struct Span {
    double from = 0;
    double to = 0;
    bool contains(double hour) const { return from <= hour && hour < to; }
    bool operator==(const Span &) const = default;
};

// The day's view of the history, built once per draw (Engine::dayView) and
// read by every eligibility question and by the weights.
struct DayView {
    QList<Activity> offer;           // catalog activities, then injected ones with a new id
    QList<Done> today;               // today's non-skipped history records, ascending by `at` (stable)
    QList<qsizetype> todayOffer;     // for each of `today`: index of its activity in `offer`, or -1
    bool dayClosed = false;          // today holds a record of an `endsDay` activity on offer
    QList<Done> householdDone;       // household events completed and not later than now
    QHash<QString, qsizetype> byId;  // index into `offer` by id (first of a duplicated id wins)
    QHash<QString, Done> latest;     // latest completion per id (history, then household)
    // Tallies of `today` and `week`, so each question costs a few lookups.
    QHash<QString, QList<qsizetype>> todayIndexById;  // indices into `today` per activity id
    QHash<QString, qsizetype> todayCountByCategory;   // records of `today` per category text
    // The week's records (history + householdDone, `at` after now − 7×24 h,
    // skipped and unfinished ones too) as their times (ms since 1970) per id.
    QHash<QString, QList<qint64>> weekTimesById;
    QSet<QString> householdToday;  // ids of the household's events on today's date
    bool live = false;             // some household event carries the note "live"
    QSet<QString> neverDoneRooms;  // rooms on offer without any completion
    double outdoorMinutes = 0;     // the week's outdoor minutes of the history alone
    QDateTime now;
    double hour = 0;  // clock hour of now
    double sunriseH = 12;
    double sunsetH = 12;
    int month = 1;    // 1 = January
    int weekday = 1;  // 1 = Sunday … 7 = Saturday

    // The activity of today's record i, or nullptr when it is not on offer.
    const Activity *todayActivity(qsizetype i) const {
        const qsizetype k = todayOffer.value(i, -1);
        return k < 0 ? nullptr : &offer.at(k);
    }
    // The activity on offer with that id, or nullptr.
    const Activity *activity(const QString &id) const {
        const auto it = byId.constFind(id);
        return it == byId.constEnd() ? nullptr : &offer.at(*it);
    }
};

// Builds the day's view for a draw at `now`.
DayView dayView(const Catalog &catalog, const QList<Done> &history, const QDateTime &now, const QList<Done> &household,
                const QList<Activity> &injected, const Cal &cal = Cal::current());

// True when the activity may come up at `level` (0 … 3). `reroll`: the user
// asked for another spin.
bool eligible(const Activity &a, const Catalog &catalog, const DayView &day, int level, bool reroll,
              const Cal &cal = Cal::current());

// The instant after which records count against the activity's weekly limit:
// now − 7×24 h, or, for an activity limited to 1–6 weekdays, the later of that
// and one second before the start of the current run of allowed days.
QDateTime weekWindowStart(const Activity &a, const QDateTime &now, const Cal &cal = Cal::current());

// The weekly limit: `weeklyMax`, raised for a room by its last mess rating
// (3 → at least 3, 2 → at least 2); absent without `weeklyMax`.
std::optional<qint64> weeklyLimit(const Activity &a, const QHash<QString, Done> &latest);

// "12:00-13:00" → (12, 13); "7:30-9" → (7.5, 9); "12.5-14" → (12.5, 14).
// Pieces split at "-", parts at ":"; parts that are not plain digits with an
// optional fraction are skipped. Absent unless exactly two pieces have a value.
std::optional<Span> parseSpan(const QString &text);

// The latest completed (completed == true) record per activity id; of two at the
// same instant the first in order stays.
QHash<QString, Done> latestCompleted(const QList<Done> &records);

// Minutes spent outdoors over the last 7×24 h up to now: completed records of
// category "outdoors", their `mins` or 25 without. `cal` is not used.
double outdoorMinutes(const QList<Done> &history, const QDateTime &now, const Cal &cal = Cal::current());

// Clock time of the instant in `cal` as fractional hours, whole seconds.
double hourOf(const QDateTime &t, const Cal &cal = Cal::current());

}  // namespace Engine
