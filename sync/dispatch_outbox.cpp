// The relay client's outbox of this computer's breaks, and the phone's
// missions on the wheel and the radar.
#include "sync/dispatch_sync.h"

#include "engine/starter.h"
#include "sync/mission_rules.h"
#include "sync/radar/radar_missions.h"

bool DispatchSync::hasPendingOutbox() const {
    return !state_.outboxDirectives.isEmpty() || !state_.outboxAudibles.isEmpty();
}

// Drops the old entry with this id from both lists and appends the new one, so neither list gains
// a duplicate. Both have to change: activeDirective lets the relay's list win, and would otherwise
// return the older copy.
void DispatchSync::upsertOutboxDirective(const SyncDirective &d) {
    state_.outboxDirectives.removeIf([&](const SyncDirective &x) { return x.id == d.id; });
    state_.outboxDirectives.append(d);
    state_.remoteDirectives.removeIf([&](const SyncDirective &x) { return x.id == d.id; });
    state_.remoteDirectives.append(d);
}

// The last match in the outbox followed by the relay's list.
std::optional<SyncDirective> DispatchSync::activeDirective() const {
    if (!state_.activeDirectiveID) return std::nullopt;
    std::optional<SyncDirective> found;
    for (const SyncDirective &d : state_.outboxDirectives)
        if (d.id == *state_.activeDirectiveID) found = d;
    for (const SyncDirective &d : state_.remoteDirectives)
        if (d.id == *state_.activeDirectiveID) found = d;
    return found;
}

void DispatchSync::recordBreakStarted(const Activity &activity, const QDateTime &startedAt, const QDateTime &endsAt,
                                      bool isElastic) {
    SyncDirective d;
    // The id joins the start second and the activity id, as in "wf-1700000000-walk". Starting the
    // same activity twice within one second therefore replaces the first directive.
    d.id = QStringLiteral("wf-%1-%2").arg(startedAt.toSecsSinceEpoch()).arg(activity.id);
    d.kind = isElastic ? QStringLiteral("mission") : QStringLiteral("ratchet5");
    d.headline = activity.name;
    d.subline = activity.how;
    d.emoji = activity.emoji;
    d.bucket = MissionRules::bucket(activity);
    d.activityID = activity.id;
    d.startedAt = startedAt.toUTC();
    d.endsAt = endsAt.toUTC();
    d.source = SyncWire::device;
    // This id is how recordBreakExtended and recordBreakFinished find the directive again.
    state_.activeDirectiveID = d.id;
    upsertOutboxDirective(d);
    saveCache();
}

void DispatchSync::recordBreakExtended(const QDateTime &newEndsAt) {
    // activeDirective returns a copy, so the new end counts only once it is put back by
    // upsertOutboxDirective.
    auto d = activeDirective();
    if (!d) return;
    d->endsAt = newEndsAt.toUTC();
    upsertOutboxDirective(*d);
    saveCache();
}

void DispatchSync::recordBreakFinished(const std::optional<Activity> &activity, bool didIt,
                                       const std::optional<QString> &note, std::optional<qint64> mess,
                                       const QDateTime &endedAt) {
    if (auto d = activeDirective()) {
        d->completed = didIt;
        // An early finish pulls the end in, but to no less than a minute after the start: begun at
        // 10:00:00 and ended at 10:00:20, a break due at 10:25 ends at 10:01:00. A late finish
        // keeps 10:25.
        const QDateTime floor = std::max(endedAt.toUTC(), d->startedAt.addSecs(60));
        d->endsAt = std::min(d->endsAt, floor);
        if (note && !note->isEmpty()) d->note = note;
        if (mess) d->mess = mess;
        upsertOutboxDirective(*d);
    }
    // Cleared only now, since activeDirective above needs it.
    state_.activeDirectiveID.reset();
    const QString prefix = QStringLiteral("audible-");
    // The rest of an "audible-" id is the phone mission's own id. Doing that mission marks it
    // dismissed here and queues one copy in the outbox; a break not done leaves it as it was.
    if (didIt && activity && activity->id.startsWith(prefix)) {
        const QString missionID = activity->id.mid(prefix.size());
        for (SyncAudible &a : state_.audibles) {
            if (a.id != missionID) continue;
            a.dismissed = true;
            state_.outboxAudibles.removeIf([&](const SyncAudible &x) { return x.id == missionID; });
            state_.outboxAudibles.append(a);
            break;
        }
    }
    saveCache();
}

void DispatchSync::adoptRemoteActiveDirective(const std::optional<QString> &id) {
    // An unchanged id costs no save.
    if (id == state_.activeDirectiveID) return;
    state_.activeDirectiveID = id;
    saveCache();
}

QList<Activity> DispatchSync::wheelActivities(const Catalog &catalog, const QDateTime &now) {
    // The AI's missions come before the phone's.
    return state_.byoaiMissionActivities + MissionRules::mapAudiblesToActivities(state_.audibles, catalog, now);
}

bool DispatchSync::hasLiveAudibles(const QDateTime &now) {
    for (const SyncAudible &a : state_.audibles)
        if (a.isLive(now)) return true;
    return false;
}

QList<RadarMission> DispatchSync::radarMissions(const QDateTime &now, int limit) {
    return Radar::buildRadarMissions(state_.audibles, now, Engine::resetIdeas(), limit);
}

void DispatchSync::ingestAudiblesForTesting(const QList<SyncAudible> &audibles) {
    for (const SyncAudible &a : audibles) {
        // An audible with a known id replaces the held one and moves to the end.
        state_.audibles.removeIf([&](const SyncAudible &x) { return x.id == a.id; });
        state_.audibles.append(a);
    }
    saveCache();
}
