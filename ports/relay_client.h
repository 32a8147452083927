#pragma once

#include "records/agent_state.h"
#include "engine/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// One idea for tonight (evening and day-off screens, the phone push).
struct RadarMission {
    QString emoji;
    QString title;
    std::optional<QString> detail;
    QString id;  // the phone mission's or the reset idea's identifier
};

// A phone alert sent through the relay.
struct PhonePushAlert {
    QString title;
    QString body;
    std::optional<QString> route;  // a link the phone opens
};

// The relay's address and token as resolved at a moment.
struct RelayCredentials {
    QUrl baseURL;
    QString token;
    bool fromFallback = false;  // not both from the user's settings ("auto-detected")
};

// The relay client that keeps the companion phone app in step. Replies arrive
// later on the main thread; nothing here reports errors to the caller.
class RelayClient {
public:
    virtual ~RelayClient() = default;
    // The AI mission deck's and the phone's live missions as extra wheel activities.
    virtual QList<Activity> wheelActivities(const Catalog &catalog, const QDateTime &now) = 0;
    // True while outgoing break records or missions wait to be sent.
    virtual bool hasPendingOutbox() const = 0;
    // Cheap check: calls `fullSyncNeeded` (now, or later on the main thread) when
    // the outbox is pending or the relay's sequence number moved.
    virtual void pollHeadAndSyncIfNeeded(std::function<void()> fullSyncNeeded) = 0;
    // One full sync in the background: sends the outbox, the agents' state and
    // today's brief, merges the reply, then calls `completion` with whether it
    // worked. Asked for while one runs, it waits (only the last such request).
    virtual void syncNow(const std::optional<AgentRunwayState> &agentState, const std::optional<QString> &briefMarkdown,
                         std::function<void(bool)> completion) = 0;
    // Records a started break as the active shared break and saves the cache.
    virtual void recordBreakStarted(const Activity &activity, const QDateTime &startedAt, const QDateTime &endsAt,
                                    bool isElastic) = 0;
    // Moves the active shared break's end.
    virtual void recordBreakExtended(const QDateTime &newEndsAt) = 0;
    // Closes the active shared break with its outcome.
    virtual void recordBreakFinished(const std::optional<Activity> &activity, bool didIt,
                                     const std::optional<QString> &note, std::optional<qint64> mess,
                                     const QDateTime &endedAt) = 0;
    // Up to `limit` ideas for tonight.
    virtual QList<RadarMission> radarMissions(const QDateTime &now, int limit) = 0;
    // True while the phone has sent missions that are still live at `now`.
    virtual bool hasLiveAudibles(const QDateTime &now) = 0;
    // Posts a phone alert; without relay settings only the status line changes.
    virtual void sendPush(const PhonePushAlert &alert) = 0;
    // The relay's address and token at `now`; absent while either is missing.
    virtual std::optional<RelayCredentials> resolvedCredentials(const QDateTime &now) = 0;
    // Whether the phone is in step through the relay at `creds`: a full sync
    // with that address and token went well, and no full sync or head check
    // failed since (a good head check ends a head check's failure). False
    // before any full sync went well.
    virtual bool syncedWith(const RelayCredentials &creds) const = 0;

    // ---- The AI link's mailbox and its links ------------------------------------------------
    // A forced break asked for by the user's AI: the activity and its length.
    struct Lockout {
        Activity act;
        qint64 minutes = 25;
    };
    // The break under way, as the AI's mailbox reports it.
    struct ActiveBreak {
        Activity act;
        QDateTime endAt;
        qint64 breakMin = 25;
    };
    // What an applied link did: a lockout to start (if any) and the status line it set.
    struct LinkResult {
        std::optional<Lockout> lockout;
        QString summary;
    };
    // One exchange with the AI link's mailbox: reports the day, takes in the
    // mission deck and the nudges. `completion` runs once on the main thread
    // with the lockout a nudge asked for, or nothing (also on any failure, and
    // at once while an earlier exchange is still under way).
    virtual void syncBYOAIMailbox(const QString &workMode, const QList<Done> &history,
                                  const std::optional<ActiveBreak> &activeBreak, const Catalog &catalog,
                                  std::function<void(std::optional<Lockout>)> completion) = 0;
    // Applies an opened "wrenfield:" sync link given as its raw text; nothing
    // when it doesn't apply.
    virtual std::optional<LinkResult> applyBYOAIDeepLink(const QString &link, const Catalog &catalog) = 0;
    // ---- Breaks shared with other devices, and the morning ritual ------------------
    // A break as the relay shares it (a directive).
    struct SharedBreak {
        QString id;
        QString headline;
        QString subline;
        QString emoji;
        std::optional<QString> bucket;
        std::optional<QString> activityID;
        QDateTime startedAt;
        QDateTime endsAt;
        QString source;                 // the device that made it
        std::optional<bool> completed;  // absent while it runs; true done, false not done
        std::optional<QString> note;
        std::optional<qint64> mess;
    };
    // One focus to-do as it travels; times in seconds since 1970, as read.
    struct RitualTodo {
        QString id;
        QString title;
        bool isDone = false;
        bool isPinned = false;
        double createdAt = 0;
        std::optional<double> completedAt;
    };
    // The morning checklist, the ticks of one day and the focus to-dos.
    struct MorningRitual {
        double updatedAt = 0;  // seconds since 1970 of the change it carries; 0: unknown
        std::optional<QStringList> checklist;
        std::optional<QString> checksDay;  // "yyyy-MM-dd"
        std::optional<QList<qint64>> checks;
        std::optional<QList<RitualTodo>> todos;
    };
    using RitualSource = std::function<std::optional<MorningRitual>()>;
    using RitualSink = std::function<void(const MorningRitual &)>;

    // The relay's breaks as last merged, in the relay's order.
    virtual QList<SharedBreak> remoteDirectives() const = 0;
    // The break that stands for the one running here, if any.
    virtual std::optional<QString> activeDirectiveID() const = 0;
    // Makes `id` (or none) the break running here and saves the cache.
    virtual void adoptRemoteActiveDirective(const std::optional<QString> &id) = 0;
    // Asked for the local ritual when a full sync is built.
    virtual void installRitualProvider(RitualSource provider) = 0;
    // Called with a newer ritual from the relay, after a full sync merged it.
    virtual void installRemoteRitualHandler(RitualSink handler) = 0;
};
