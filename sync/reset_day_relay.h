#pragma once
// The phone relay until its client is built: nothing is synced or pushed and no phone
// mission is ever live, so tonight's ideas are the reset-day ideas.

#include "app/neighbours/not_built_yet.h"

class ResetDayRelay final : public RelayClient, NotBuiltYet {
public:
    ResetDayRelay()
        : NotBuiltYet("phone relay", "nothing is synced or pushed; tonight's ideas are the reset-day ideas") {}
    QList<Activity> wheelActivities(const Catalog &, const QDateTime &) override { return {}; }
    bool hasPendingOutbox() const override { return false; }
    void pollHeadAndSyncIfNeeded(std::function<void()>) override {}
    void syncNow(const std::optional<AgentRunwayState> &, const std::optional<QString> &,
                 std::function<void(bool)>) override {}
    void recordBreakStarted(const Activity &, const QDateTime &, const QDateTime &, bool) override {}
    void recordBreakExtended(const QDateTime &) override {}
    void recordBreakFinished(const std::optional<Activity> &, bool, const std::optional<QString> &,
                             std::optional<qint64>, const QDateTime &) override {}
    QList<RadarMission> radarMissions(const QDateTime &now, int limit) override;
    bool hasLiveAudibles(const QDateTime &) override { return false; }
    std::optional<RelayCredentials> resolvedCredentials(const QDateTime &) override { return std::nullopt; }
    void sendPush(const PhonePushAlert &) override {}
};
