// The relay client's conversation with the relay: head check, full sync and
// merge, phone push; the cache and the status line.
#include "sync/dispatch_sync.h"

#include "platform/core/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/secrets/secret_store.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QLocale>

namespace {

const QString kPushedByoaiSig = QStringLiteral("sync.pushed_byoai_sig");
const QString kPushedRitualSig = QStringLiteral("sync.pushed_ritual_sig");
const QString kRitualUpdatedAt = QStringLiteral("ritual.localUpdatedAt");

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

bool sameCompletion(const std::optional<bool> &a, const std::optional<bool> &b) { return a == b; }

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
      transport_(*setup.clock, this),
      file_(setup.dir, setup.clock->now()),
      state_(file_.loaded()) {
    // Tokens left in the defaults store move into the secret store; only then
    // is the store asked for at start.
    const QString legacyByoaiKey = QStringLiteral("byoai.bearer_token.v1");
    if (!defaults_.string(QStringLiteral("syncToken")).found() && !defaults_.string(legacyByoaiKey).found()) return;
    secrets_.whenReady([guard = QPointer<DispatchSync>(this), legacyByoaiKey] {
        if (!guard) return;
        guard->creds_->migrateLegacyToken();
        // The AI-link token left in the defaults store moves the same way.
        if (const auto legacy = guard->defaults_.string(legacyByoaiKey).opt()) {
            DefaultsStore *defaults = &guard->defaults_;
            if (legacy->trimmed().isEmpty())
                defaults->remove(legacyByoaiKey);
            else if (guard->byoaiToken().isEmpty())
                guard->setByoaiToken(*legacy, [defaults, legacyByoaiKey](bool ok) {
                    if (ok) defaults->remove(legacyByoaiKey);
                });
            else
                defaults->remove(legacyByoaiKey);
        }
        emit guard->changed();
    });
}

DispatchSync::~DispatchSync() = default;

QDateTime DispatchSync::now() const { return clock_.now(); }

void DispatchSync::setStatus(const QString &text) {
    status_ = text;
    emit changed();
}

void DispatchSync::saveCache() {
    file_.save(state_, now());
    emit changed();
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
    if (syncing_ || checkingHead_) return;
    const auto creds = resolvedCredentials();
    if (!creds) return;
    checkingHead_ = true;
    RelayTransport::Limits limits{setup_.headSilenceMs, setup_.deadlineMs, setup_.otherReplyCap};
    transport_.send(
        "GET", request(RelayCredentialRules::joinPath(creds->baseURL, QStringLiteral("/v1/head")), creds->token, false),
        {}, limits, [this, fullSyncNeeded](const RelayReply &reply) {
            checkingHead_ = false;
            if (!reply.ok()) return;
            const auto head = SyncHeadResponse::fromJson(reply.body);
            if (head && head->ok && head->seq != state_.sinceSeq && fullSyncNeeded) fullSyncNeeded();
        });
}

// ---- Full sync ---------------------------------------------------------------------------

QString DispatchSync::byoaiSignatureDigest() {
    const QString sig = QString::fromLatin1(byoaiEnabled() ? "true" : "false") + QLatin1Char('|') + byoaiWorkerURL() +
                        QLatin1Char('|') + byoaiToken();
    return QString::fromLatin1(QCryptographicHash::hash(sig.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void DispatchSync::syncNow(const std::optional<AgentRunwayState> &agentState,
                           const std::optional<QString> &briefMarkdown, std::function<void(bool)> completion) {
    if (syncing_) {
        pending_ = SyncArgs{agentState, briefMarkdown, std::move(completion)};
        return;
    }
    CredentialProblem problem = CredentialProblem::none;
    const auto creds = creds_->resolve(now(), &problem);
    if (!creds && creds_->awaitingSecrets()) {
        // The address is known, the token not yet: this round fails, and the
        // latest one runs again once the store has loaded.
        retry_ = SyncArgs{agentState, briefMarkdown, {}};
        if (completion) completion(false);
        return;
    }
    if (!creds) {
        setStatus(RelayCredentialRules::problemText(problem));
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
    const QUrl base = creds->baseURL;
    transport_.send(
        "POST", request(RelayCredentialRules::joinPath(base, QStringLiteral("/v1/sync")), creds->token, true),
        compact(body.toJson()), limits,
        [this, sentDirectives, sentAudibles, sentByoaiDigest, sentRitual, base,
         completion = std::move(completion)](const RelayReply &reply) {
            handleSyncReply(reply, sentDirectives, sentAudibles, sentByoaiDigest, sentRitual, base, completion);
        });
}

void DispatchSync::handleSyncReply(const RelayReply &reply, const QList<SyncDirective> &sentDirectives,
                                   const QList<SyncAudible> &sentAudibles,
                                   const std::optional<QString> &sentByoaiDigest,
                                   const std::optional<MacMorningRitualWire> &sentRitual, const QUrl &base,
                                   std::function<void(bool)> completion) {
    syncing_ = false;
    std::optional<SyncArgs> queued = std::move(pending_);
    pending_.reset();
    bool ok = false;
    if (reply.transportError) {
        setStatus(reply.errorText);
    } else {
        const auto decoded = reply.ok() ? SyncPullResponse::fromJson(reply.body, now()) : std::nullopt;
        if (!decoded || !decoded->ok) {
            setStatus(QStringLiteral("Sync failed (HTTP %1).").arg(reply.status));
        } else {
            mergeReply(*decoded, sentDirectives, sentAudibles, sentByoaiDigest, sentRitual, base);
            setStatus(QStringLiteral("Synced ") + QLocale().toString(now().toLocalTime().time(), QLocale::ShortFormat));
            ok = true;
        }
    }
    if (completion) completion(ok);
    if (queued) syncNow(queued->agentState, queued->briefMarkdown, std::move(queued->completion));
}

void DispatchSync::mergeReply(const SyncPullResponse &r, const QList<SyncDirective> &sentDirectives,
                              const QList<SyncAudible> &sentAudibles, const std::optional<QString> &sentByoaiDigest,
                              const std::optional<MacMorningRitualWire> &sentRitual, const QUrl &base) {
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
    if (r.directives && !r.directives->isEmpty()) {
        QHash<QString, SyncDirective> incoming, waiting;
        QStringList order;
        for (const SyncDirective &o : state_.outboxDirectives) waiting.insert(o.id, o);
        for (const SyncDirective &d : *r.directives) {
            if (incoming.contains(d.id)) order.removeOne(d.id);
            order << d.id;
            incoming.insert(d.id, waiting.contains(d.id) ? waiting.value(d.id) : d);
        }
        state_.remoteDirectives.removeIf([&](const SyncDirective &x) { return incoming.contains(x.id); });
        for (const QString &id : order) state_.remoteDirectives.append(incoming.value(id));
    }
    if (r.audibles && !r.audibles->isEmpty()) {
        QHash<QString, SyncAudible> incoming;
        QStringList order;
        for (const SyncAudible &a : *r.audibles) {
            if (incoming.contains(a.id)) order.removeOne(a.id);
            order << a.id;
            incoming.insert(a.id, a);
        }
        state_.audibles.removeIf([&](const SyncAudible &x) { return incoming.contains(x.id); });
        for (const QString &id : order) state_.audibles.append(incoming.value(id));
    }
    // 8. AI-link settings from the relay, only while none is set here.
    if (!sentByoaiDigest && r.byoaiConfig) adoptRelayByoaiConfig(*r.byoaiConfig, base);
    // 9-11.
    if (r.seq && *r.seq != state_.sinceSeq) state_.sinceSeq = *r.seq;
    state_.lastSyncAt = now();
    saveCache();
}

void DispatchSync::adoptRelayByoaiConfig(const MacBYOAIConfigWire &c, const QUrl &base) {
    if (!secrets_.isReady() || !byoaiToken().isEmpty()) return;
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
    const auto creds = resolvedCredentials();
    if (!creds && creds_->awaitingSecrets()) {
        // The token is on its way from the store: the push waits for it.
        secrets_.whenReady([guard = QPointer<DispatchSync>(this), alert, completion] {
            if (guard) guard->sendPush(alert, completion);
        });
        return;
    }
    if (!creds) {
        setStatus(QStringLiteral("Set up sync in Settings › Schedule to ping your phone."));
        if (completion) completion(false);
        return;
    }
    RelayTransport::Limits limits{setup_.pushSilenceMs, setup_.deadlineMs, setup_.otherReplyCap};
    transport_.send(
        "POST", request(RelayCredentialRules::joinPath(creds->baseURL, QStringLiteral("/v1/push")), creds->token, true),
        compact(phonePushRequestJson(alert)), limits, [this, completion](const RelayReply &reply) {
            const bool ok = !reply.transportError && reply.status >= 200 && reply.status <= 299;
            setStatus(ok ? QStringLiteral("Sent to your phone.")
                         : QStringLiteral("Couldn't reach phone sync (HTTP %1).").arg(reply.status));
            if (completion) completion(ok);
        });
}
