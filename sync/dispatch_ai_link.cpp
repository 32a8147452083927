// The AI link's settings, the worker registration and the offline token.
#include "sync/dispatch_sync.h"

#include "platform/core/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/secrets/secret_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

const QString kEnabledKey = QStringLiteral("byoai.enabled.v1");
const QString kWorkerKey = QStringLiteral("byoai.worker_url.v1");
// A worker address from the relay longer than this is not taken.
constexpr qsizetype kLongestWorkerURL = 2048;

QString withoutTrailingSlashes(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

}  // namespace

bool DispatchSync::byoaiEnabled() const { return defaults_.boolean(kEnabledKey).valueOr(false); }

void DispatchSync::setByoaiEnabled(bool on) {
    defaults_.setBool(kEnabledKey, on);
    emit changed();
}

QString DispatchSync::byoaiToken() const {
    if (!secrets_.isReady()) return {};
    const QString stored = secrets_.value(byoaiTokenAccount()).value_or(QString());
    if (!stored.isEmpty()) return stored;
    // One left in the defaults store by an older version is the token until
    // the store holds one: nothing registers or makes another over it.
    return defaults_.string(byoaiTokenAccount()).valueOr(QString()).trimmed();
}

void DispatchSync::setByoaiToken(const QString &token, std::function<void(bool)> stored) {
    const QString t = token.trimmed();
    // A token the store would not keep (the user cancelled the keyring's
    // prompt) is remembered by the store's writes, and its outcome said
    // (changed()): nothing writes one again by itself, only the user. Once the
    // store has kept it, a token left in the defaults store from before goes
    // (it would otherwise stand in for a cleared one).
    auto then = [this] { defaults_.remove(byoaiTokenAccount()); };
    if (t.isEmpty())
        creds_->writes().remove(byoaiTokenAccount(), std::move(stored), then);
    else
        creds_->writes().setValue(byoaiTokenAccount(), t, std::move(stored), then);
    emit changed();
}

QString DispatchSync::byoaiWorkerURL() {
    const QString stored = defaults_.string(kWorkerKey).valueOr(QString()).trimmed();
    if (!stored.isEmpty()) return stored;
    if (const auto creds = resolvedCredentials()) return creds->baseURL.toString();
    return setup_.defaultWorkerURL;
}

void DispatchSync::setByoaiWorkerURL(const QString &url) {
    const QString t = withoutTrailingSlashes(url.trimmed());
    if (t.isEmpty())
        defaults_.remove(kWorkerKey);
    else
        defaults_.setString(kWorkerKey, t);
    emit changed();
}

QString DispatchSync::generateOfflineBYOAIToken() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QStringLiteral("dunlo-ai-") + QString::fromLatin1(bytes.toHex());
}

bool DispatchSync::isTrustedWorkerURL(const QString &candidate, const std::optional<QString> &syncBase,
                                      const QString &current, const QString &defaultWorkerURL) {
    if (candidate.size() > kLongestWorkerURL) return false;
    const QUrl c(candidate.trimmed(), QUrl::StrictMode);
    if (!c.isValid() || c.scheme() != QLatin1String("https") || c.host().isEmpty()) return false;
    QStringList allowed;
    for (const QString &s : {defaultWorkerURL, current, syncBase.value_or(QString())}) {
        const QUrl u(s, QUrl::StrictMode);
        if (u.isValid() && !u.host().isEmpty()) allowed << u.host().toLower();
    }
    return allowed.contains(c.host().toLower());
}

void DispatchSync::registerBYOAI(std::function<void(const Registration &)> completion) {
    registerBYOAI(std::move(completion), Asked::byTheUser);
}

void DispatchSync::registerBYOAI(std::function<void(const Registration &)> completion, Asked asked) {
    // Nothing is asked of the worker before the stored token is known.
    if (!secrets_.isReady()) {
        secrets_.whenReady([guard = QPointer<DispatchSync>(this), completion, asked] {
            if (guard) guard->registerBYOAI(completion, asked);
        });
        return;
    }
    const QUrl worker(byoaiWorkerURL(), QUrl::StrictMode);
    if (!worker.isValid() || worker.scheme().isEmpty()) {
        if (completion) completion(Registration{std::nullopt, QStringLiteral("unsupported URL")});
        return;
    }
    const QString stored = byoaiToken();
    QJsonObject body{{QStringLiteral("deviceId"), SyncWire::device}, {QStringLiteral("app"), SyncWire::app}};
    if (!stored.isEmpty()) body.insert(QStringLiteral("existingToken"), stored);
    const bool allowed = RelayCredentialRules::isAllowedAddress(worker);
    RelayRequest req = request(RelayCredentialRules::joinPath(worker, QStringLiteral("/register")),
                               allowed && RelayCredentialRules::isSendableToken(stored) ? stored : QString(), true);
    if (!allowed) {  // no token leaves over plain http to another computer
        storeRegisteredToken({}, false, asked, completion);
        return;
    }
    RelayTransport::Limits limits{setup_.registerSilenceMs, setup_.deadlineMs, setup_.otherReplyCap};
    transport_.send("POST", req, QJsonDocument(body).toJson(QJsonDocument::Compact), limits,
                    [this, completion, asked](const RelayReply &reply) {
                        QString token;
                        if (reply.ok()) {
                            const QJsonObject o = QJsonDocument::fromJson(reply.body).object();
                            if (o.value(QLatin1String("token")).isString())
                                token = o.value(QLatin1String("token")).toString().trimmed();
                        }
                        const bool fromWorker = RelayCredentialRules::isSendableToken(token);
                        storeRegisteredToken(fromWorker ? token : QString(), fromWorker, asked, completion);
                    });
}

// Success only once the store holds the token, so a caller that registers
// whenever no token is stored can't go round in a loop. A registration nobody
// asked for writes nothing while the store's writes wait for the user (a write
// under way, or one refused since the registration began).
void DispatchSync::storeRegisteredToken(const QString &token, bool fromWorker, Asked asked,
                                        std::function<void(const Registration &)> completion) {
    const QString offlineText = QStringLiteral("Saved offline AI token — will connect when cloud relay is reachable.");
    QString toStore = token;
    if (!fromWorker) {
        // A token held answers, but for one the store would not keep: the
        // user's switch asks the store to keep it again.
        const QString stored = byoaiToken();
        const bool keepAgain = asked == Asked::byTheUser && creds_->writes().refused(byoaiTokenAccount());
        if (!stored.isEmpty() && !keepAgain) {
            setStatus(offlineText);
            if (completion) completion(Registration{stored, {}});
            return;
        }
        toStore = stored.isEmpty() ? generateOfflineBYOAIToken() : stored;
    }
    if (asked == Asked::byItself && !creds_->writes().mayWriteByItself()) {
        if (completion) completion(Registration{std::nullopt, QStringLiteral("the store's writes wait for the user")});
        return;
    }
    setByoaiToken(toStore, [guard = QPointer<DispatchSync>(this), toStore, fromWorker, offlineText,
                            completion](bool ok) {
        if (!guard) return;
        if (!ok) {
            guard->setFailure(QStringLiteral("Couldn't keep the AI token: ") + guard->secrets_.backendDescription());
            if (completion) completion(Registration{std::nullopt, QStringLiteral("the token could not be stored")});
            return;
        }
        guard->setStatus(fromWorker ? QStringLiteral("Connected AI Sync (") + toStore.left(12) + QStringLiteral("…)")
                                    : offlineText);
        if (completion) completion(Registration{toStore, {}});
    });
}
