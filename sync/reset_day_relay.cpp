/*
 * Offers tonight's missions from the engine's reset-day ideas, whatever the time.
 */
#include "sync/reset_day_relay.h"

#include "engine/starter.h"
#include "sync/radar/radar_missions.h"

QList<RadarMission> ResetDayRelay::radarMissions(const QDateTime &, int limit) {
    return Radar::buildRadarMissions(Engine::resetIdeas(), limit);
}
