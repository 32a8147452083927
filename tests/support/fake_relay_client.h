/*
 * Replaces the relay with canned answers held in public fields, with no network or delay. Many
 * methods log a short name in one shared list and copy their arguments into fields; several plain
 * queries just return what the test set. Completions run inside the call itself, before it
 * returns, so the result fields must be set before the code under test runs. The ritual handlers
 * are only stored, and the test calls them to play the other side.
 */
#pragma once

#include "ports/relay_client.h"

#include <QStringList>

// Records the calls; the test sets the wheel activities, ideas and outbox flag.
class FakeRelayClient final : public RelayClient {
public:
    struct Finished {
        std::optional<Activity> activity;
        bool didIt;
        std::optional<QString> note;
        std::optional<qint64> mess;
        QDateTime endedAt;
    };

    QList<Activity> wheelActivities(const Catalog &, const QDateTime &) override {
        calls << "wheelActivities";
        return extraActivities;
    }
    bool hasPendingOutbox() const override { return outboxPending; }
    void pollHeadAndSyncIfNeeded(std::function<void()> fullSyncNeeded) override {
        calls << "pollHead";
        // Only signals that a full sync is due; "sync" appears in the log only if the callback
        // goes on to call syncNow().
        if (headMoved && fullSyncNeeded) fullSyncNeeded();
    }
    void syncNow(const std::optional<AgentRunwayState> &agentState, const std::optional<QString> &briefMarkdown,
                 std::function<void(bool)> completion) override {
        calls << "sync";
        // Stored before the completion runs, so the callback can already read what was passed, and
        // a callback that syncs again leaves the newer values.
        lastAgentState = agentState;
        lastBrief = briefMarkdown;
        if (completion) completion(syncSucceeds);
    }
    void recordBreakStarted(const Activity &a, const QDateTime &startedAt, const QDateTime &endsAt,
                            bool isElastic) override {
        calls << "recordBreakStarted";
        // Only the id is kept here, whereas a finished break keeps its whole activity, which may
        // be absent.
        started << a.id;
        lastStart = startedAt, lastEnd = endsAt, lastElastic = isElastic;
    }
    void recordBreakExtended(const QDateTime &newEndsAt) override {
        calls << "recordBreakExtended";
        // Overwrites the end from recordBreakStarted() while lastStart stays, so the pair
        // describes the break as last extended.
        lastEnd = newEndsAt;
    }
    void recordBreakFinished(const std::optional<Activity> &a, bool didIt, const std::optional<QString> &note,
                             std::optional<qint64> mess, const QDateTime &endedAt) override {
        calls << "recordBreakFinished";
        finished << Finished{a, didIt, note, mess, endedAt};
    }
    // Gives at most `limit` ideas from the front: with five set and a limit of 3, the first three.
    // The call leaves no entry in the log.
    QList<RadarMission> radarMissions(const QDateTime &, int limit) override { return ideas.mid(0, limit); }
    bool hasLiveAudibles(const QDateTime &) override { return liveAudibles; }
    std::optional<RelayCredentials> resolvedCredentials(const QDateTime &) override { return credentials; }
    std::optional<RelayCredentials> credentials;
    bool syncedWith(const RelayCredentials &c) const override {
        // True needs the flag, credentials that are present, and the same address and token; a
        // change of either makes it false even while `synced` is set.
        return synced && credentials && credentials->baseURL == c.baseURL && credentials->token == c.token;
    }
    bool synced = false;  // with `credentials`
    void sendPush(const PhonePushAlert &alert) override {
        calls << "sendPush";
        pushes << alert;
    }

    int count(const QString &call) const { return int(calls.count(call)); }

    QList<Activity> extraActivities;
    QList<RadarMission> ideas;
    bool outboxPending = false;
    bool liveAudibles = false;
    bool headMoved = false;
    bool syncSucceeds = true;

    QStringList calls;
    QStringList started;
    QList<Finished> finished;
    QList<PhonePushAlert> pushes;
    QDateTime lastStart, lastEnd;
    bool lastElastic = false;
    std::optional<AgentRunwayState> lastAgentState;
    std::optional<QString> lastBrief;

    // ---- The AI link's mailbox and links: the test sets the answers.
    void syncBYOAIMailbox(const QString &workMode, const QList<Done> &, const std::optional<ActiveBreak> &activeBreak,
                          const Catalog &, std::function<void(std::optional<Lockout>)> completion) override {
        calls << "mailbox";
        lastWorkMode = workMode;
        lastActiveBreak = activeBreak;
        if (completion) completion(mailboxLockout);
    }
    std::optional<LinkResult> applyBYOAIDeepLink(const QString &link, const Catalog &) override {
        calls << "link";
        links << link;
        return linkResult;
    }
    std::optional<Lockout> mailboxLockout;
    std::optional<LinkResult> linkResult;
    QString lastWorkMode;
    std::optional<ActiveBreak> lastActiveBreak;
    QStringList links;
    // ---- Shared breaks and the morning ritual: the test sets the relay's breaks,
    // reads the adopted one, and plays the relay's side of the ritual.
    QList<SharedBreak> remoteDirectives() const override { return directives; }
    std::optional<QString> activeDirectiveID() const override { return activeID; }
    void adoptRemoteActiveDirective(const std::optional<QString> &id) override {
        calls << "adopt";
        // An absent id clears the adopted break, and activeDirectiveID() returns the new value
        // from then on.
        activeID = id;
    }
    void installRitualProvider(RitualSource provider) override { ritualProvider = std::move(provider); }
    void installRemoteRitualHandler(RitualSink handler) override { remoteRitual = std::move(handler); }

    QList<SharedBreak> directives;
    std::optional<QString> activeID;
    RitualSource ritualProvider;
    RitualSink remoteRitual;
};
