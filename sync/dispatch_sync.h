#pragma once

#include "ports/relay_client.h"
#include "sync/relay_credentials.h"
#include "sync/relay_transport.h"
#include "sync/sync_cache.h"
#include "sync/wire_records.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class DefaultsStore;
class Scheduler;
class SecretStore;

// Everything the relay client is made with. The timeouts and the built-in
// worker endpoint are here so tests can use short ones and a local fake.
struct DispatchSyncSetup {
    QString dir;  // the app folder: "sync-cache.json"
    DefaultsStore *defaults = nullptr;
    SecretStore *secrets = nullptr;
    const Clock *clock = nullptr;
    Scheduler *scheduler = nullptr;  // the requests' deadlines; real timers without one
    CredentialPair deploy;           // from the deployment file, if any
    bool allowDunloDB = false;       // the companion database may supply the pair
    QString dunloDBPath;             // where that database lies
    QString defaultWorkerURL = QStringLiteral("https://relay.wrenfield.invalid");
    int headSilenceMs = 4000;
    int syncSilenceMs = 12000;
    int pushSilenceMs = 10000;
    int registerSilenceMs = 10000;
    qint64 deadlineMs = 60000;
    qint64 syncReplyCap = qint64(8) << 20;
    qint64 otherReplyCap = qint64(1) << 20;
};

// The relay client: keeps the phone in step through the relay (head check,
// full sync and merge, push), keeps this computer's breaks in an outbox until
// the relay has them, turns the phone's missions into wheel activities and
// radar ideas, and registers the AI link with its worker. The secret store is
// asked for only when a request has somewhere to go (or a token is left to
// move in from the defaults); what it writes there by itself (a token moved
// in, the relay's or the worker's token) waits while another write is under
// way and after one was refused, until a write the user asks for is kept
// (SecretWrites). Main thread only; every reply is handled on the main thread.
class DispatchSync final : public QObject, public RelayClient {
    Q_OBJECT
public:
    using RitualProvider = std::function<std::optional<MacMorningRitualWire>()>;
    using RitualHandler = std::function<void(const MacMorningRitualWire &)>;
    // A token on success, else why not.
    struct Registration {
        std::optional<QString> token;
        QString error;
    };

    explicit DispatchSync(const DispatchSyncSetup &setup, QObject *parent = nullptr);
    ~DispatchSync() override;

    // ---- RelayClient
    QList<Activity> wheelActivities(const Catalog &catalog, const QDateTime &now) override;
    bool hasPendingOutbox() const override;
    void pollHeadAndSyncIfNeeded(std::function<void()> fullSyncNeeded) override;
    void syncNow(const std::optional<AgentRunwayState> &agentState, const std::optional<QString> &briefMarkdown,
                 std::function<void(bool)> completion) override;
    void recordBreakStarted(const Activity &activity, const QDateTime &startedAt, const QDateTime &endsAt,
                            bool isElastic) override;
    void recordBreakExtended(const QDateTime &newEndsAt) override;
    void recordBreakFinished(const std::optional<Activity> &activity, bool didIt, const std::optional<QString> &note,
                             std::optional<qint64> mess, const QDateTime &endedAt) override;
    QList<RadarMission> radarMissions(const QDateTime &now, int limit) override;
    bool hasLiveAudibles(const QDateTime &now) override;
    void sendPush(const PhonePushAlert &alert) override;

    void sendPush(const PhonePushAlert &alert, std::function<void(bool)> completion);

    // ---- State
    const SyncCacheState &state() const { return state_; }
    QString lastStatusMessage() const { return status_; }
    // Whether the status line says a failure (a request that failed, a token
    // not kept, settings that can't be used, a cache file set aside).
    bool lastStatusFailed() const { return statusFailed_; }
    bool syncing() const { return syncing_; }
    bool checkingHead() const { return checkingHead_; }
    // True from a failed full sync until the next good one, and from a failed
    // head check until the next good head check or full sync; false before any.
    bool lastSyncFailed() const { return syncFailed_ || headFailed_; }
    bool syncedWith(const RelayCredentials &creds) const override;
    // The status (401 or 403) with which the relay last turned away a request
    // made with `creds`' address and token, until one with them goes through;
    // nothing otherwise (a token not tried yet included).
    std::optional<int> relayRefuses(const RelayCredentials &creds) const;
    // The last full sync or head check made with `creds`' address and token
    // failed (nobody answered, or not as a relay does), and none went well since.
    bool failedWith(const RelayCredentials &creds) const;
    // False while a large cache file is read on its thread: until then no
    // request that depends on it goes out (they run once it is in).
    bool cacheLoaded() const { return cacheReady_; }
    // True while a large cache is encoded for its file beside the program's thread.
    bool cacheWriting() const { return file_.cacheWriting(); }
    void saveCache();
    void adoptRemoteActiveDirective(const std::optional<QString> &id) override;
    // Puts missions into the cache as a sync would (tests and tools).
    void ingestAudiblesForTesting(const QList<SyncAudible> &audibles);

    void setRitualProvider(RitualProvider provider) { ritualProvider_ = std::move(provider); }
    void setRemoteRitualHandler(RitualHandler handler) { onRemoteRitual_ = std::move(handler); }

    // ---- Relay credentials
    RelayCredentialResolver &credentials() { return *creds_; }
    std::optional<RelayCredentials> resolvedCredentials();
    std::optional<RelayCredentials> resolvedCredentials(const QDateTime &now) override;

    // ---- AI link
    bool byoaiEnabled() const;
    void setByoaiEnabled(bool on);
    // Empty until the secret store has loaded; while the store holds none, the
    // one an older version left in the defaults store.
    QString byoaiToken() const;
    // The AI-link token's account in the secret store (and the defaults
    // store's key of one left from before).
    static QString byoaiTokenAccount() { return QStringLiteral("byoai.bearer_token.v1"); }
    void setByoaiToken(const QString &token, std::function<void(bool)> stored = {});
    QString byoaiWorkerURL();
    void setByoaiWorkerURL(const QString &url);
    QString defaultWorkerURL() const { return setup_.defaultWorkerURL; }
    void registerBYOAI(std::function<void(const Registration &)> completion = {});
    static QString generateOfflineBYOAIToken();
    static bool isTrustedWorkerURL(const QString &candidate, const std::optional<QString> &syncBase,
                                   const QString &current, const QString &defaultWorkerURL);

    static std::optional<QString> extractBriefTitle(const std::optional<QString> &markdown);

    // ---- Shared breaks and the morning ritual, for the controller (RelayClient)
    QList<SharedBreak> remoteDirectives() const override;
    std::optional<QString> activeDirectiveID() const override { return state_.activeDirectiveID; }
    void installRitualProvider(RitualSource provider) override;
    void installRemoteRitualHandler(RitualSink handler) override;
    static MacMorningRitualWire ritualWire(const MorningRitual &ritual);
    static MorningRitual ritualFromWire(const MacMorningRitualWire &wire);

    // A full sync's reply as it is taken in: the relay's directives and missions
    // each once, those it brings new cut to what one reply may add.
    struct DecodedReply {
        SyncPullResponse response;  // without its directives and missions, which are here
        QList<SyncDirective> directives;
        QList<SyncAudible> audibles;
        qsizetype droppedDirectives = 0;
        qsizetype droppedAudibles = 0;
    };

signals:
    void changed();

private:
    struct SyncArgs {
        std::optional<AgentRunwayState> agentState;
        std::optional<QString> briefMarkdown;
        std::function<void(bool)> completion;
    };

    QDateTime now() const;
    void secretsLoaded();
    // The status line says news, or a failure.
    void setStatus(const QString &text);
    void setFailure(const QString &text);
    RelayRequest request(const QUrl &url, const QString &token, bool json) const;
    void upsertOutboxDirective(const SyncDirective &d);
    std::optional<SyncDirective> activeDirective() const;
    QString byoaiSignatureDigest();
    struct SentSync {
        QList<SyncDirective> directives;
        QList<SyncAudible> audibles;
        std::optional<QString> byoaiDigest;
        std::optional<MacMorningRitualWire> ritual;
        RelayCredentials creds;  // where it went, with what token
        std::function<void(bool)> completion;
    };
    void takeSyncReply(const RelayReply &reply, const SentSync &sent);
    // A head check's end: its failure's text, or nothing when it went well.
    void takeHeadOutcome(const std::optional<QString> &failure);
    // Whether the relay took or turned away the token of a request made with `creds`.
    void takeRelayAnswer(const RelayCredentials &creds, const RelayReply &reply);
    void handleSyncReply(const RelayReply &reply, const std::optional<DecodedReply> &decoded, const SentSync &sent);
    void takeLoadedCache(const SyncCacheState &cache);
    void mergeReply(const DecodedReply &in, const SentSync &sent);
    void adoptRelayByoaiConfig(const MacBYOAIConfigWire &c, const QUrl &base);
    // Whether the user asked for a registration (a click, the switch) or the program did.
    enum class Asked { byTheUser, byItself };
    void registerBYOAI(std::function<void(const Registration &)> completion, Asked asked);
    void storeRegisteredToken(const QString &token, bool fromWorker, Asked asked,
                              std::function<void(const Registration &)> completion);

    DispatchSyncSetup setup_;
    DefaultsStore &defaults_;
    SecretStore &secrets_;
    const Clock &clock_;
    std::unique_ptr<RelayCredentialResolver> creds_;
    RelayTransport transport_;
    SyncCacheFiles file_;
    SyncCacheState state_;
    bool cacheReady_ = true;
    bool deckReplacedWhileLoading_ = false;
    QString status_;
    bool statusFailed_ = false;
    bool syncing_ = false;
    bool checkingHead_ = false;
    bool syncFailed_ = false;  // the last full sync failed
    bool headFailed_ = false;  // a head check failed since the last good one or good full sync
    QString headFailText_;     // what the status line says of the last failed head check
    // The credentials of the last full sync when it went well; none before one
    // did, and after one failed.
    std::optional<RelayCredentials> syncedWith_;
    // The credentials of the last full sync or head check that failed.
    std::optional<RelayCredentials> failedWith_;
    // The credentials the relay last turned away, with its status.
    struct RelayRefusal {
        RelayCredentials creds;
        int status = 0;
    };
    std::optional<RelayRefusal> relayRefusal_;
    std::optional<SyncArgs> pending_;
    std::optional<SyncArgs> retry_;  // a sync that met the store still loading
    RitualProvider ritualProvider_;
    RitualHandler onRemoteRitual_;

    // ---- AI link: the mailbox exchange, the sync links and the setup prompt -----------------
public:
    void syncBYOAIMailbox(const QString &workMode, const QList<Done> &history,
                          const std::optional<ActiveBreak> &activeBreak, const Catalog &catalog,
                          std::function<void(std::optional<Lockout>)> completion) override;
    std::optional<LinkResult> applyBYOAIDeepLink(const QString &link, const Catalog &catalog) override;
    // The mission objects of a reply or a link as wheel activities, in order.
    static QList<Activity> parseBYOAIMissionActivities(const QJsonArray &missions, const Catalog &catalog,
                                                       const QDateTime &now);
    // The prompt that connects the user's own AI to the worker; makes and
    // stores a token when none is stored.
    QString buildBYOAISetupPrompt();
    // True from a mailbox exchange's start (its registration included) to its reply.
    bool mailboxInFlight() const { return mailboxInFlight_; }

private:
    struct MailboxArgs {
        QString workMode;
        QList<Done> history;
        std::optional<ActiveBreak> activeBreak;
        Catalog catalog;
        std::function<void(std::optional<Lockout>)> completion;
    };
    void runMailbox(MailboxArgs args, bool registered);
    void endMailbox(const MailboxArgs &args, std::optional<Lockout> lockout);
    void takeMailboxReply(const RelayReply &reply, const QUrl &url, MailboxArgs args);

    bool mailboxInFlight_ = false;
    std::optional<MailboxArgs> mailboxAfterLoad_;  // asked for while the cache was still read
    QString promptToken_;  // made for a prompt while the store couldn't say whether one was kept
};
