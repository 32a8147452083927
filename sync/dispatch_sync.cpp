// The relay client's conversation with the relay: head check, full sync and
// merge, phone push; the cache and the status line.
#include "sync/dispatch_sync.h"

#include "platform/core/clock.h"
#include "platform/defaults/bounded_read.h"
#include "platform/defaults/defaults_store.h"
#include "platform/secrets/secret_store.h"
#include "platform/core/off_thread.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <cstdio>

namespace {

const QString kPushedByoaiSig = QStringLiteral("sync.pushed_byoai_sig");
const QString kPushedRitualSig = QStringLiteral("sync.pushed_ritual_sig");
const QString kRitualUpdatedAt = QStringLiteral("ritual.localUpdatedAt");

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

bool sameCompletion(const std::optional<bool> &a, const std::optional<bool> &b) { return a == b; }

// The last copy of each id, where that last copy stands: as if each were
// appended in turn after the copies before it were taken out.
template <typename T>
QList<T> lastOfEachId(const QList<T> &items) {
    QSet<QString> seen;
    QList<T> out;
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (!seen.contains(items[i].id)) {
            seen.insert(items[i].id);
            out.append(items[i]);
        }
    std::reverse(out.begin(), out.end());
    return out;
}

// The status line's text for a sync whose reply passed its cap.
QString replyTooLargeText(qint64 cap) {
    return QStringLiteral("The relay's reply was ") + BoundedRead::tooLargeReason(cap) +
           QStringLiteral(", the most a sync takes in.");
}

// The status line's text for a failed exchange with the relay: the transport's
// reason, the size past the cap, or the status of a reply that is no good.
QString failedReplyText(const RelayReply &reply, qint64 cap) {
    if (reply.transportError) return reply.errorText;
    if (reply.tooLarge) return replyTooLargeText(cap);
    return QStringLiteral("Sync failed (HTTP %1).").arg(reply.status);
}

// The status line's text for a full sync merged at `at`.
QString syncedText(const QDateTime &at) {
    return QStringLiteral("Synced ") + QLocale().toString(at.toLocalTime().time(), QLocale::ShortFormat);
}

// A reply larger than this is decoded on a thread of its own.
constexpr qsizetype kDecodeAtOnceBytes = 256 * 1024;

// Of the entries whose id `known` doesn't hold, only the newest `limit` stay
// (newest by `when`); the rest of the list stays as it is. Returns how many went.
template <typename T, typename When>
qsizetype limitNew(QList<T> &items, const QSet<QString> &known, qsizetype limit, When when) {
    QList<QDateTime> fresh;
    for (const T &i : items)
        if (!known.contains(i.id)) fresh << when(i);
    if (fresh.size() <= limit) return 0;
    std::sort(fresh.begin(), fresh.end());
    const QDateTime cut = fresh[fresh.size() - limit];
    qsizetype atCut = std::count(fresh.end() - limit, fresh.end(), cut);
    QList<T> kept;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const T &item = items[i];
        const QDateTime t = when(item);
        if (known.contains(item.id) || t > cut || (t == cut && atCut-- > 0)) kept.prepend(item);
    }
    const qsizetype dropped = items.size() - kept.size();
    items = kept;
    return dropped;
}

// What one reply brings, as it is taken in: each id once (its last copy, where
// that copy stands), and of the ids not known here only the newest few.
DispatchSync::DecodedReply intakeOf(SyncPullResponse r, const QSet<QString> &knownDirectives,
                                    const QSet<QString> &knownAudibles) {
    DispatchSync::DecodedReply out;
    out.directives = lastOfEachId(r.directives.value_or(QList<SyncDirective>{}));
    out.audibles = lastOfEachId(r.audibles.value_or(QList<SyncAudible>{}));
    out.droppedDirectives = limitNew(out.directives, knownDirectives, SyncCacheLimits::newDirectivesPerReply,
                                     [](const SyncDirective &d) { return d.startedAt; });
    out.droppedAudibles = limitNew(out.audibles, knownAudibles, SyncCacheLimits::newAudiblesPerReply,
                                   [](const SyncAudible &a) { return a.createdAt; });
    r.directives.reset();
    r.audibles.reset();
    out.response = std::move(r);
    return out;
}

// Decoded and taken in, or nothing when the body is not a reply.
std::optional<DispatchSync::DecodedReply> decodeReply(const QByteArray &body, const QDateTime &at,
                                                      const QSet<QString> &knownDirectives,
                                                      const QSet<QString> &knownAudibles) {
    std::optional<SyncPullResponse> r = SyncPullResponse::fromJson(body, at);
    if (!r) return std::nullopt;
    return intakeOf(std::move(*r), knownDirectives, knownAudibles);
}

}  // namespace

DispatchSync::DispatchSync(const DispatchSyncSetup &setup, QObject *parent)
    : QObject(parent),
      setup_(setup),
      defaults_(*setup.defaults),
      secrets_(*setup.secrets),
      clock_(*setup.clock),
      creds_(std::make_unique<RelayCredentialResolver>(*setup.defaults, *setup.secrets, setup.deploy,
                                                       setup.allowDunloDB, setup.dunloDBPath,
                                                       [guard = QPointer<DispatchSync>(this)] {
                                                           if (guard) guard->secretsLoaded();
                                                       })),
      transport_(*setup.clock, setup.scheduler, this),
      file_(setup.dir, setup.clock->now()),
      state_(file_.loaded()),
      cacheReady_(file_.cacheLoaded()) {
    // A cache of any age keeps no more than the day and the horizon need.
    pruneSyncCache(state_, now());
    if (!file_.notice().isEmpty()) {
        status_ = file_.notice();
        statusFailed_ = true;
    }
    connect(&file_, &SyncCacheFiles::cacheRead, this, &DispatchSync::takeLoadedCache);
    // A write's outcome may have changed what the tabs say of the store.
    creds_->writes().setOnOutcome([this] { emit changed(); });
    // Tokens left in the defaults store move into the secret store; only then
    // is the store asked for at start.
    if (!defaults_.string(RelayCredentialResolver::tokenAccount()).found() &&
        !defaults_.string(byoaiTokenAccount()).found())
        return;
    secrets_.whenReady([guard = QPointer<DispatchSync>(this)] {
        if (!guard) return;
        // One step: the sync token first, the AI-link token once the store
        // has kept that (no second prompt after a cancel: both stay then).
        guard->creds_->writes().moveLegacy({RelayCredentialResolver::tokenAccount(), byoaiTokenAccount()});
        emit guard->changed();
    });
}

DispatchSync::~DispatchSync() = default;

QDateTime DispatchSync::now() const { return clock_.now(); }

void DispatchSync::setStatus(const QString &text) {
    status_ = text;
    statusFailed_ = false;
    emit changed();
}

void DispatchSync::setFailure(const QString &text) {
    status_ = text;
    statusFailed_ = true;
    emit changed();
}

void DispatchSync::saveCache() {
    file_.save(state_, now());
    emit changed();
}

void DispatchSync::takeLoadedCache(const SyncCacheState &cache) {
    // The relay's part as read; this computer's part as it is now, with what
    // a cache file of before still held of it behind it.
    state_.sinceSeq = cache.sinceSeq;
    state_.audibles = cache.audibles;
    state_.remoteDirectives = cache.remoteDirectives;
    if (!deckReplacedWhileLoading_) state_.byoaiMissionActivities = cache.byoaiMissionActivities;
    state_.byoaiLastSeq = cache.byoaiLastSeq;
    state_.byoaiAppliedNudgeIDs = cache.byoaiAppliedNudgeIDs;
    state_.lastSyncAt = cache.lastSyncAt;
    QSet<QString> held;
    for (const SyncDirective &d : std::as_const(state_.outboxDirectives)) held.insert(d.id);
    QList<SyncDirective> directives;
    for (const SyncDirective &d : cache.outboxDirectives)
        if (!held.contains(d.id)) directives << d;
    state_.outboxDirectives = directives + state_.outboxDirectives;
    held.clear();
    for (const SyncAudible &a : std::as_const(state_.outboxAudibles)) held.insert(a.id);
    QList<SyncAudible> audibles;
    for (const SyncAudible &a : cache.outboxAudibles)
        if (!held.contains(a.id)) audibles << a;
    state_.outboxAudibles = audibles + state_.outboxAudibles;
    if (!state_.activeDirectiveID) state_.activeDirectiveID = cache.activeDirectiveID;
    for (const SyncDirective &d : std::as_const(state_.outboxDirectives)) {
        state_.remoteDirectives.removeIf([&](const SyncDirective &x) { return x.id == d.id; });
        state_.remoteDirectives.append(d);
    }
    pruneSyncCache(state_, now());
    cacheReady_ = true;
    if (!file_.notice().isEmpty()) {
        status_ = file_.notice();
        statusFailed_ = true;
    }
    saveCache();
    // What waited for it.
    if (std::optional<MailboxArgs> mailbox = std::exchange(mailboxAfterLoad_, std::nullopt))
        syncBYOAIMailbox(mailbox->workMode, mailbox->history, mailbox->activeBreak, mailbox->catalog,
                         std::move(mailbox->completion));
    if (std::optional<SyncArgs> queued = std::exchange(pending_, std::nullopt))
        syncNow(queued->agentState, queued->briefMarkdown, std::move(queued->completion));
}

void DispatchSync::secretsLoaded() {
    emit changed();
    if (!retry_) return;
    SyncArgs args = std::move(*retry_);
    retry_.reset();
    syncNow(args.agentState, args.briefMarkdown, std::move(args.completion));
}

std::optional<RelayCredentials> DispatchSync::resolvedCredentials() { return creds_->resolve(now()); }
std::optional<RelayCredentials> DispatchSync::resolvedCredentials(const QDateTime &at) { return creds_->resolve(at); }

RelayRequest DispatchSync::request(const QUrl &url, const QString &token, bool json) const {
    RelayRequest r{url, {}};
    if (!token.isEmpty()) r.headers.append({QByteArray("Authorization"), "Bearer " + token.toLatin1()});
    if (json) r.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    return r;
}

std::optional<QString> DispatchSync::extractBriefTitle(const std::optional<QString> &markdown) {
    if (!markdown) return std::nullopt;
    auto trim = [](const QString &s) {
        qsizetype a = 0, b = s.size();
        while (a < b && (s.at(a) == QLatin1Char(' ') || s.at(a) == QLatin1Char('\t'))) ++a;
        while (b > a && (s.at(b - 1) == QLatin1Char(' ') || s.at(b - 1) == QLatin1Char('\t'))) --b;
        return s.mid(a, b - a);
    };
    for (const QString &line : markdown->split(QLatin1Char('\n'))) {
        const QString t = trim(line);
        if (!t.startsWith(QLatin1String("# "))) continue;
        const QString title = trim(t.mid(2));
        if (title.isEmpty()) return std::nullopt;
        return title;
    }
    return std::nullopt;
}

// ---- Head check ------------------------------------------------------------------------

void DispatchSync::pollHeadAndSyncIfNeeded(std::function<void()> fullSyncNeeded) {
    if (hasPendingOutbox()) {
        if (fullSyncNeeded) fullSyncNeeded();
        return;
    }
    if (syncing_ || checkingHead_ || !cacheReady_) return;
    const auto creds = resolvedCredentials();
    if (!creds) return;
    checkingHead_ = true;
    RelayTransport::Limits limits{setup_.headSilenceMs, setup_.deadlineMs, setup_.otherReplyCap};
    transport_.send(
        "GET", request(RelayCredentialRules::joinPath(creds->baseURL, QStringLiteral("/v1/head")), creds->token, false),
        {}, limits, [this, fullSyncNeeded, sentWith = *creds](const RelayReply &reply) {
            checkingHead_ = false;
            takeRelayAnswer(sentWith, reply);
            const auto head = reply.ok() ? SyncHeadResponse::fromJson(reply.body) : std::nullopt;
            const bool failed = !head || !head->ok;
            if (failed) failedWith_ = sentWith;
            takeHeadOutcome(failed ? std::optional<QString>(failedReplyText(reply, setup_.otherReplyCap))
                                   : std::nullopt);
            if (!failed && head->seq != state_.sinceSeq && fullSyncNeeded) fullSyncNeeded();
        });
}

void DispatchSync::takeHeadOutcome(const std::optional<QString> &failure) {
    const bool turned = failure.has_value() != headFailed_;
    headFailed_ = failure.has_value();
    if (failure) {
        // Said on the status line, which may say "Synced" of the last full sync.
        headFailText_ = *failure;
        if (status_ != *failure) return setFailure(*failure);
    } else if (turned && status_ == headFailText_ && syncedWith_ && state_.lastSyncAt) {
        // The relay answers again: the line says the last full sync once more.
        return setStatus(syncedText(*state_.lastSyncAt));
    }
    if (turned) emit changed();
}

namespace {
// The same relay address and token (how they were found aside).
bool sameRelay(const RelayCredentials &a, const RelayCredentials &b) {
    return a.baseURL == b.baseURL && a.token == b.token;
}
}  // namespace

void DispatchSync::takeRelayAnswer(const RelayCredentials &creds, const RelayReply &reply) {
    const bool refused = !reply.transportError && (reply.status == 401 || reply.status == 403);
    const bool mine = relayRefusal_ && sameRelay(relayRefusal_->creds, creds);
    if (refused) {
        if (mine && relayRefusal_->status == reply.status) return;
        relayRefusal_ = RelayRefusal{creds, reply.status};
    } else if (mine && !reply.transportError && reply.status >= 200 && reply.status <= 299) {
        relayRefusal_.reset();
    } else {
        return;
    }
    emit changed();
}

std::optional<int> DispatchSync::relayRefuses(const RelayCredentials &creds) const {
    if (!relayRefusal_ || !sameRelay(relayRefusal_->creds, creds)) return std::nullopt;
    return relayRefusal_->status;
}

bool DispatchSync::failedWith(const RelayCredentials &creds) const {
    return (syncFailed_ || headFailed_) && failedWith_ && sameRelay(*failedWith_, creds);
}

bool DispatchSync::syncedWith(const RelayCredentials &creds) const {
    return syncedWith_ && !headFailed_ && sameRelay(*syncedWith_, creds);
}

// ---- Full sync ---------------------------------------------------------------------------

QString DispatchSync::byoaiSignatureDigest() {
    const QString sig = QString::fromLatin1(byoaiEnabled() ? "true" : "false") + QLatin1Char('|') + byoaiWorkerURL() +
                        QLatin1Char('|') + byoaiToken();
    return QString::fromLatin1(QCryptographicHash::hash(sig.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void DispatchSync::syncNow(const std::optional<AgentRunwayState> &agentState,
                           const std::optional<QString> &briefMarkdown, std::function<void(bool)> completion) {
    if (syncing_ || !cacheReady_) {
        pending_ = SyncArgs{agentState, briefMarkdown, std::move(completion)};
        return;
    }
    CredentialProblem problem = CredentialProblem::none;
    const auto creds = creds_->resolve(now(), &problem);
    if (!creds && creds_->awaitingSecrets()) {
        // The address is known, the token not yet: this round fails, and the
        // latest one runs again once the store has loaded (a locked keyring is
        // said, and asked again at the next round).
        retry_ = SyncArgs{agentState, briefMarkdown, {}};
        const QString locked = RelayCredentialRules::problemText(CredentialProblem::keyringLocked);
        if (problem == CredentialProblem::keyringLocked && status_ != locked) setFailure(locked);
        if (completion) completion(false);
        return;
    }
    if (!creds) {
        // Nothing set up yet is no failure: a user without sync is not warned at every start.
        const QString text = RelayCredentialRules::problemText(problem);
        problem == CredentialProblem::missing ? setStatus(text) : setFailure(text);
        if (completion) completion(false);
        return;
    }
    syncing_ = true;
    emit changed();
    const QList<SyncDirective> sentDirectives = state_.outboxDirectives;
    const QList<SyncAudible> sentAudibles = state_.outboxAudibles;

    SyncPushRequest body;
    body.sinceSeq = state_.sinceSeq;
    if (!sentDirectives.isEmpty()) body.directives = sentDirectives;
    if (!sentAudibles.isEmpty()) body.audibles = sentAudibles;
    body.agentState = agentState;
    body.briefMarkdown = briefMarkdown;
    body.briefTitle = extractBriefTitle(briefMarkdown);

    std::optional<QString> sentByoaiDigest;
    if (!byoaiToken().isEmpty()) {
        const QString digest = byoaiSignatureDigest();
        if (digest != defaults_.string(kPushedByoaiSig).valueOr(QString())) {
            body.byoaiConfig = MacBYOAIConfigWire{byoaiEnabled(), byoaiWorkerURL(), byoaiToken()};
            sentByoaiDigest = digest;
        }
    }
    std::optional<MacMorningRitualWire> sentRitual;
    if (ritualProvider_) {
        if (auto ritual = ritualProvider_()) {
            if (ritual->contentSig() != defaults_.string(kPushedRitualSig).valueOr(QString())) {
                // The provider's own change time goes as it is; only a missing one becomes now.
                if (ritual->updatedAt == 0) ritual->updatedAt = double(now().toMSecsSinceEpoch()) / 1000.0;
                body.morningRitual = ritual;
                sentRitual = ritual;
            }
        }
    }

    RelayTransport::Limits limits{setup_.syncSilenceMs, setup_.deadlineMs, setup_.syncReplyCap};
    const RelayRequest post =
        request(RelayCredentialRules::joinPath(creds->baseURL, QStringLiteral("/v1/sync")), creds->token, true);
    SentSync sent{sentDirectives, sentAudibles, sentByoaiDigest, sentRitual, *creds, std::move(completion)};
    transport_.send("POST", post, compact(body.toJson()), limits,
                    [this, sent = std::move(sent)](const RelayReply &reply) { takeSyncReply(reply, sent); });
}

void DispatchSync::takeSyncReply(const RelayReply &reply, const SentSync &sent) {
    if (!reply.ok()) {
        handleSyncReply(reply, std::nullopt, sent);
        return;
    }
    QSet<QString> knownDirectives, knownAudibles;
    for (const SyncDirective &d : std::as_const(state_.remoteDirectives)) knownDirectives.insert(d.id);
    for (const SyncAudible &a : std::as_const(state_.audibles)) knownAudibles.insert(a.id);
    if (reply.body.size() <= kDecodeAtOnceBytes) {
        handleSyncReply(reply, decodeReply(reply.body, now(), knownDirectives, knownAudibles), sent);
        return;
    }
    // A large reply is decoded and sorted beside the program's thread; the
    // sync stays under way (`syncing`) until it is in. What the client knows
    // changes meanwhile only by its own breaks, which it knows either way.
    RelayReply header = reply;
    header.body.clear();
    runOffThread<std::optional<DecodedReply>>(
        this,
        [body = reply.body, at = now(), knownDirectives, knownAudibles] {
            return decodeReply(body, at, knownDirectives, knownAudibles);
        },
        [this, header, sent](const std::optional<DecodedReply> &decoded) { handleSyncReply(header, decoded, sent); });
}

void DispatchSync::handleSyncReply(const RelayReply &reply, const std::optional<DecodedReply> &decoded,
                                   const SentSync &sent) {
    syncing_ = false;
    takeRelayAnswer(sent.creds, reply);
    std::optional<SyncArgs> queued = std::exchange(pending_, std::nullopt);
    bool ok = false;
    QString status;
    if (reply.ok() && decoded && decoded->response.ok) {
        mergeReply(*decoded, sent);
        status = syncedText(now());
        ok = true;
    } else {
        status = failedReplyText(reply, setup_.syncReplyCap);
    }
    // A good sync answers for the head checks too; a failed one stands until the next good sync.
    syncFailed_ = !ok;
    if (ok) headFailed_ = false;
    syncedWith_ = ok ? std::optional<RelayCredentials>(sent.creds) : std::nullopt;
    if (!ok) failedWith_ = sent.creds;
    if (ok)
        setStatus(status);
    else
        setFailure(status);
    // What follows in turns of its own (the cache written, then the caller
    // told), so that no one turn of the program's thread holds all of it.
    if (ok)
        QMetaObject::invokeMethod(
            this, [this] { saveCache(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [this, ok, completion = sent.completion, queued = std::move(queued)]() mutable {
            if (completion) completion(ok);
            if (queued) syncNow(queued->agentState, queued->briefMarkdown, std::move(queued->completion));
        },
        Qt::QueuedConnection);
}

void DispatchSync::mergeReply(const DecodedReply &in, const SentSync &sent) {
    const SyncPullResponse &r = in.response;
    const QList<SyncDirective> &sentDirectives = sent.directives;
    const QList<SyncAudible> &sentAudibles = sent.audibles;
    const std::optional<QString> &sentByoaiDigest = sent.byoaiDigest;
    const std::optional<MacMorningRitualWire> &sentRitual = sent.ritual;
    const QUrl &base = sent.creds.baseURL;
    // 1-2. What the relay acknowledged leaves the outbox; a directive changed
    // while the request was under way stays for the next sync.
    state_.outboxDirectives.removeIf([&](const SyncDirective &d) {
        for (const SyncDirective &s : sentDirectives)
            if (s.id == d.id && sameCompletion(s.completed, d.completed) && s.endsAt == d.endsAt) return true;
        return false;
    });
    state_.outboxAudibles.removeIf([&](const SyncAudible &a) {
        for (const SyncAudible &s : sentAudibles)
            if (s.id == a.id) return true;
        return false;
    });
    // 3-5. Signatures and the remote ritual.
    if (sentByoaiDigest) defaults_.setString(kPushedByoaiSig, *sentByoaiDigest);
    if (sentRitual) {
        defaults_.setString(kPushedRitualSig, sentRitual->contentSig());
        defaults_.setDouble(kRitualUpdatedAt, sentRitual->updatedAt);
    }
    if (r.morningRitual && r.morningRitual->updatedAt > defaults_.number(kRitualUpdatedAt).valueOr(0.0)) {
        const QString sig = r.morningRitual->contentSig();
        if (sig != defaults_.string(kPushedRitualSig).valueOr(QString())) {
            defaults_.setDouble(kRitualUpdatedAt, r.morningRitual->updatedAt);
            defaults_.setString(kPushedRitualSig, sig);
            if (onRemoteRitual_) onRemoteRitual_(*r.morningRitual);
        }
    }
    // 6. The relay's directives; a copy older than one still waiting in the
    // outbox never covers it (the outbox version stays until acknowledged).
    // 7. The phone's missions. Each replaces the entries with its id, at the end.
    // Of what the client didn't know, one reply adds only the newest few.
    if (in.droppedDirectives + in.droppedAudibles > 0)
        std::fprintf(stderr,
                     "wrenfield: the relay sent more new breaks and missions than one sync takes in: "
                     "%lld breaks and %lld missions, the oldest, were left out\n",
                     qlonglong(in.droppedDirectives), qlonglong(in.droppedAudibles));
    if (!in.directives.isEmpty()) {
        QHash<QString, SyncDirective> waiting;
        for (const SyncDirective &o : std::as_const(state_.outboxDirectives)) waiting.insert(o.id, o);
        QSet<QString> ids;
        for (const SyncDirective &d : in.directives) ids.insert(d.id);
        state_.remoteDirectives.removeIf([&](const SyncDirective &x) { return ids.contains(x.id); });
        for (const SyncDirective &d : in.directives) state_.remoteDirectives.append(waiting.value(d.id, d));
    }
    if (!in.audibles.isEmpty()) {
        QSet<QString> ids;
        for (const SyncAudible &a : in.audibles) ids.insert(a.id);
        state_.audibles.removeIf([&](const SyncAudible &x) { return ids.contains(x.id); });
        state_.audibles += in.audibles;
    }
    // 8. AI-link settings from the relay, only while none is set here.
    if (!sentByoaiDigest && r.byoaiConfig) adoptRelayByoaiConfig(*r.byoaiConfig, base);
    // 9-11.
    if (r.seq && *r.seq != state_.sinceSeq) state_.sinceSeq = *r.seq;
    state_.lastSyncAt = now();
    pruneSyncCache(state_, now());
    emit changed();
}

void DispatchSync::adoptRelayByoaiConfig(const MacBYOAIConfigWire &c, const QUrl &base) {
    // Written only when nothing else is being written and no refusal stands.
    if (!secrets_.isReady() || !byoaiToken().isEmpty() || !creds_->writes().mayWriteByItself()) return;
    const QString token = c.bearerToken.value_or(QString()).trimmed();
    if (token.isEmpty() || !RelayCredentialRules::isSendableToken(token)) return;
    setByoaiToken(token);
    if (c.workerURL && !c.workerURL->trimmed().isEmpty() &&
        isTrustedWorkerURL(*c.workerURL, base.toString(), byoaiWorkerURL(), setup_.defaultWorkerURL))
        setByoaiWorkerURL(*c.workerURL);
    if (c.enabled) setByoaiEnabled(*c.enabled);
    defaults_.setString(kPushedByoaiSig, byoaiSignatureDigest());
}

// ---- Phone push ----------------------------------------------------------------------------

void DispatchSync::sendPush(const PhonePushAlert &alert) { sendPush(alert, {}); }

void DispatchSync::sendPush(const PhonePushAlert &alert, std::function<void(bool)> completion) {
    CredentialProblem problem = CredentialProblem::none;
    const auto creds = creds_->resolve(now(), &problem);
    if (problem == CredentialProblem::keyringLocked) {
        // A push is of its moment: none waits for a locked keyring.
        setFailure(RelayCredentialRules::problemText(problem));
        if (completion) completion(false);
        return;
    }
    if (!creds && creds_->awaitingSecrets()) {
        // The token is on its way from the store: the push waits for it.
        secrets_.whenReady([guard = QPointer<DispatchSync>(this), alert, completion] {
            if (guard) guard->sendPush(alert, completion);
        });
        return;
    }
    if (!creds) {
        setFailure(QStringLiteral("Set up sync in Settings › Schedule to ping your phone."));
        if (completion) completion(false);
        return;
    }
    RelayTransport::Limits limits{setup_.pushSilenceMs, setup_.deadlineMs, setup_.otherReplyCap};
    transport_.send(
        "POST", request(RelayCredentialRules::joinPath(creds->baseURL, QStringLiteral("/v1/push")), creds->token, true),
        compact(phonePushRequestJson(alert)), limits, [this, completion, sentWith = *creds](const RelayReply &reply) {
            takeRelayAnswer(sentWith, reply);
            const bool ok = !reply.transportError && reply.status >= 200 && reply.status <= 299;
            if (ok)
                setStatus(QStringLiteral("Sent to your phone."));
            else
                setFailure(QStringLiteral("Couldn't reach phone sync (HTTP %1).").arg(reply.status));
            if (completion) completion(ok);
        });
}
