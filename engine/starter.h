#pragma once
// The built-in starter catalog and the fixed fallback values of the engine.
// Every call builds fresh values (nothing is cached), so callers get
// independent copies.

#include "engine/records.h"

#include <QStringList>

class QTimeZone;

namespace Engine {

struct LatLon {
    double lat = 40.0;
    double lon = 0.0;
};

// The complete starter catalog: the location guessed from the system zone at
// `now`, a flat horizon, day 8–22, five group rules, ten category rules,
// 33 activities and seven checklist items.
Catalog starterCatalog(const QDateTime &now);
// The same; the name the settings window uses to restore the starter list.
Catalog freshCatalog(const QDateTime &now);

// A place guessed from the clock: latitude 40, longitude = the zone's standard
// (non-daylight-saving) offset at `now` in hours × 15, clamped to −180 … 180.
LatLon guessedLocation(const QTimeZone &zone, const QDateTime &now);

// The starter catalog's morning checklist (seven items), used when a catalog has none.
QStringList morningChecklist();

// The activity a draw falls back to when nothing is eligible (id "free-choice").
const Activity &freeChoice();

// Six suggestions for a reset day, in a fixed order.
QStringList resetIdeas();

}  // namespace Engine
