#pragma once
// Sun over the user's horizon: the sun's position, the horizon profile lookup,
// and the day scan for the first and last moment the sun clears the profile.

#include "engine/cal.h"
#include "engine/records.h"

namespace Engine {

struct SolarPosition {
    double alt = 0;  // degrees above the astronomical horizon (negative below)
    double az = 0;   // degrees 0 … <360, clockwise from north
};

struct SunTimes {
    double rise = 12.0;  // hours after the start of the day
    double set = 12.0;
};

// The sun's position at an instant for a place (degrees), by the NOAA general
// solar position formulas with the fractional year. Clock time is UTC, whole seconds.
SolarPosition solar(const QDateTime &t, double lat, double lon);

// The profile's altitude at an azimuth: samples spread evenly from north
// clockwise, interpolated linearly on a closed ring. `profile` must not be empty.
double horizonAt(double az, const QList<double> &profile);

// The first and last 5-minute step from 04:00 to 20:55 (elapsed time from the
// start of the day holding `on`, in `cal`) at which the sun stands more than
// 0.5° above the catalog's horizon (flat when absent or empty); (12, 12) when it
// never does. Cached for the life of the process by everything the scan reads:
// the day's start, the latitude, the longitude and the horizon profile, so a new
// place or horizon gets its own times on a day already asked for.
SunTimes sunOnHouse(const QDateTime &on, const Catalog &catalog, const Cal &cal = Cal::current());

// The same scan without the cache, for the day starting at `dayStart`.
SunTimes scanSun(const QDateTime &dayStart, const Catalog &catalog);

// Empties the sun cache and zeroes the count of scans (for tests).
void clearSunCache();

// How many day scans sunOnHouse ran (cache misses) since the last clearSunCache.
int sunScans();

}  // namespace Engine
