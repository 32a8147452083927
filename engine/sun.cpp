/*
 * Finds the first and last time of day at which the sun stands clear of the horizon around a
 * place. sunOnHouse() looks the day up in a shared cache; on a miss scanSun() steps through the
 * day, comparing the height from solar() with the skyline from horizonAt(). The cache is keyed by
 * the start of the day, the coordinates and the horizon profile, so a catalog with other values
 * gets its own entry, and its mutex guards both the entries and the scan counter.
 */
#include "engine/sun.h"

#include <QHash>
#include <QMutex>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Everything the day scan reads: the day's start, the place and the profile in
// use (a flat one when the catalog has none, so absent, empty and [0] share a key).
struct SunKey {
    qint64 dayStart = 0;
    double latitude = 0;
    double longitude = 0;
    QList<double> horizon;

    bool operator==(const SunKey &) const = default;
};

size_t qHash(const SunKey &k, size_t seed = 0) {
    return qHashMulti(seed, k.dayStart, k.latitude, k.longitude, k.horizon);
}

struct SunCache {
    QMutex lock;
    QHash<SunKey, Engine::SunTimes> entries;
    int scans = 0;
};

SunCache &sunCache() {
    static SunCache cache;
    return cache;
}

// Returns a reference into the catalog or to a static list, so the result must not outlive the
// catalog.
const QList<double> &profileOf(const Catalog &catalog) {
    static const QList<double> flat{0.0};
    return (catalog.horizon && !catalog.horizon->isEmpty()) ? *catalog.horizon : flat;
}

// -0 and 0 compare equal; one hash for both.
double plainZero(double x) { return x == 0.0 ? 0.0 : x; }

// Plain division rounds toward zero, which before 1970 would pick the wrong day. Here -1 / 86400
// is -1, which leaves a second of the day of 86399.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

Engine::SolarPosition Engine::solar(const QDateTime &t, double lat, double lon) {
    // Day of the year and clock hour in UTC, whole seconds.
    const qint64 secs = floorDiv(t.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDiv(secs, 86400);
    const qint64 secOfDay = secs - days * 86400;
    // 2440588 is the Julian day of 1970-01-01.
    const QDate date = QDate::fromJulianDay(2440588 + days);
    const int d = date.isValid() ? date.dayOfYear() : 1;
    const int hour = int(secOfDay / 3600), minute = int(secOfDay / 60 % 60), second = int(secOfDay % 60);
    const double h = hour + minute / 60.0 + second / 3600.0;

    const double g = ((d - 1) + (h - 12.0) / 24.0) * 0.01721420632103996;
    const double eqTime = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                    0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
    const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
                        0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
    const double trueSolar = h * 60.0 + eqTime + 4.0 * lon;
    const double ha = (trueSolar / 4.0 - 180.0) * kDeg;
    const double phi = lat * kDeg;

    double cosZ = std::sin(phi) * std::sin(decl) + std::cos(phi) * std::cos(decl) * std::cos(ha);
    // Rounding can push the cosine just past 1, for which acos() returns NaN.
    cosZ = std::clamp(cosZ, -1.0, 1.0);
    const double zenith = std::acos(cosZ);

    SolarPosition p;
    p.alt = 90.0 - zenith / kDeg;
    p.az = std::fmod(
        std::atan2(std::sin(ha), std::sin(phi) * std::cos(ha) - std::cos(phi) * std::tan(decl)) / kDeg + 180.0, 360.0);
    return p;
}

double Engine::horizonAt(double az, const QList<double> &profile) {
    const qsizetype n = profile.size();
    if (n == 0) return 0.0;
    const double step = 360.0 / double(n);
    const double x = az / step;
    if (!std::isfinite(x)) return profile[0];
    const double fl = std::floor(x);
    const double f = x - fl;
    const qint64 i0 = qint64(std::fmod(fl, double(n)));  // same ring position, kept small
    // The second remainder wraps negative bearings: with 4 points, az -45 gives x = -0.5, so i =
    // 3, j = 0 and f = 0.5, halfway between the last point and the first.
    const qsizetype i = qsizetype(((i0 % n) + n) % n);
    const qsizetype j = (i + 1) % n;
    return (1.0 - f) * profile[i] + f * profile[j];
}

Engine::SunTimes Engine::scanSun(const QDateTime &dayStart, const Catalog &catalog) {
    const QList<double> &profile = profileOf(catalog);

    int first = -1, last = -1;
    // Samples every 5 minutes, from 4 h to 20 h 55 min after the day's start, so the results are
    // multiples of 5 minutes: minute 450 becomes 7.5 hours.
    for (int m = 240; m <= 1255; m += 5) {
        const SolarPosition p = solar(dayStart.addSecs(qint64(m) * 60), catalog.latitude, catalog.longitude);
        if (p.alt > horizonAt(p.az, profile) + 0.5) {
            if (first < 0) first = m;
            last = m;
        }
    }
    // No sample cleared the horizon: the answer is an empty span at noon.
    if (first < 0) return {12.0, 12.0};
    return {first / 60.0, last / 60.0};
}

Engine::SunTimes Engine::sunOnHouse(const QDateTime &on, const Catalog &catalog, const Cal &cal) {
    const QDateTime start = cal.startOfDay(on);
    const SunKey key{start.toMSecsSinceEpoch(), plainZero(catalog.latitude), plainZero(catalog.longitude),
                     profileOf(catalog)};
    SunCache &cache = sunCache();
    {
        QMutexLocker locker(&cache.lock);
        const auto it = cache.entries.constFind(key);
        if (it != cache.entries.constEnd()) return it.value();
    }
    // Scanned without the lock, so other lookups are not held up. Two threads may miss together
    // and both scan; they store equal values under the key, and the counter counts both.
    const SunTimes times = scanSun(start, catalog);
    QMutexLocker locker(&cache.lock);
    cache.entries.insert(key, times);
    ++cache.scans;
    return times;
}

int Engine::sunScans() {
    SunCache &cache = sunCache();
    QMutexLocker locker(&cache.lock);
    return cache.scans;
}

void Engine::clearSunCache() {
    SunCache &cache = sunCache();
    QMutexLocker locker(&cache.lock);
    cache.entries.clear();
    cache.scans = 0;
}
