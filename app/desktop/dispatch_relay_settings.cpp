/*
 * Passes the settings tabs' reads and writes to DispatchSync and its credentials, and loads the
 * secret store on demand. secretsReady(), syncToken() and aiToken() each start that load through
 * askForSecrets() and still answer at once, so a tab has to read again when changed() arrives. The
 * sync URL and token setters emit changed() themselves; the AI setters only forward, and whatever
 * DispatchSync announces is relayed by the constructor's connection.
 */
#include "app/desktop/dispatch_relay_settings.h"

#include "platform/secrets/secret_store.h"
#include "sync/dispatch_sync.h"

#include <QPointer>

DispatchRelaySettings::DispatchRelaySettings(DispatchSync &sync, SecretStore &secrets, QObject *parent)
    : RelaySettings(parent), sync_(sync), secrets_(secrets) {
    connect(&sync_, &DispatchSync::changed, this, &RelaySettings::changed);
}

void DispatchRelaySettings::askForSecrets() const {
    if (asked_ || secrets_.isReady()) return;
    // Set before the store is asked, so a tab that reads a token again from inside the callback
    // registers no second one. It is mutable because const getters start the load.
    asked_ = true;
    // Asking changes nothing a tab reads; the answer is a change it shows.
    QPointer<DispatchRelaySettings> self(const_cast<DispatchRelaySettings *>(this));
    // The answer may come after this object is gone; the QPointer is null then and nothing is
    // emitted.
    secrets_.whenReady([self] {
        if (self) emit self->changed();
    });
}

bool DispatchRelaySettings::secretsReady() const {
    askForSecrets();
    return secrets_.isReady();
}
QString DispatchRelaySettings::secretsDescription() const { return secrets_.backendDescription(); }

bool DispatchRelaySettings::tokenNotKept(Token which) const {
    const SecretWrites &writes = sync_.credentials().writes();
    if (which == Token::ai) return writes.refused(DispatchSync::byoaiTokenAccount());
    // The host is written with the token: the user's fix is the same.
    return writes.refused(RelayCredentialResolver::tokenAccount()) ||
           writes.refused(RelayCredentialResolver::hostAccount());
}

QString DispatchRelaySettings::syncURL() const { return sync_.credentials().urlSetting(); }

void DispatchRelaySettings::setSyncURL(const QString &url) {
    sync_.credentials().setURLSetting(url);
    emit changed();
}

QString DispatchRelaySettings::syncToken() const {
    askForSecrets();
    return sync_.credentials().tokenSetting();
}

void DispatchRelaySettings::setSyncToken(const QString &token) {
    sync_.credentials().setTokenSetting(token);
    emit changed();
}

std::optional<RelayCredentials> DispatchRelaySettings::credentials(const QDateTime &now) {
    return sync_.resolvedCredentials(now);
}

bool DispatchRelaySettings::syncing() const { return sync_.syncing(); }

std::optional<int> DispatchRelaySettings::relayRefuses(const RelayCredentials &creds) const {
    return sync_.relayRefuses(creds);
}

RelaySettings::RelayAnswer DispatchRelaySettings::relayAnswer(const RelayCredentials &creds) const {
    // Success is tested first, so it wins if both tests hold for these credentials; when neither
    // does, the relay counts as not having answered yet.
    if (sync_.syncedWith(creds)) return RelayAnswer::answered;
    return sync_.failedWith(creds) ? RelayAnswer::failed : RelayAnswer::notYet;
}

bool DispatchRelaySettings::lastStatusFailed() const { return sync_.lastStatusFailed(); }

QString DispatchRelaySettings::lastStatusMessage() const {
    // The registration's line names the token by its start; here only its last four show.
    const QString line = sync_.lastStatusMessage();
    // Only a line with exactly this beginning is rebuilt, from the token held now; any other line
    // is returned unchanged. The text must therefore keep step with the wording of the
    // registration's line.
    const QString connected = QStringLiteral("Connected AI Sync (");
    if (line.startsWith(connected))
        return connected + RelayCredentialRules::maskedToken(sync_.byoaiToken()) + QStringLiteral(")");
    return line;
}

bool DispatchRelaySettings::allowedAddress(const QString &url) const {
    // Spaces around the address are forgiven, but StrictMode keeps QUrl from repairing a malformed
    // one, so the rule judges what was typed.
    return RelayCredentialRules::isAllowedAddress(QUrl(url.trimmed(), QUrl::StrictMode));
}

bool DispatchRelaySettings::sendableToken(const QString &token) const {
    return RelayCredentialRules::isSendableToken(token);
}

QString DispatchRelaySettings::fingerprint(const QString &token) const {
    return RelayCredentialRules::maskedToken(token);
}

bool DispatchRelaySettings::aiEnabled() const { return sync_.byoaiEnabled(); }
void DispatchRelaySettings::setAiEnabled(bool on) { sync_.setByoaiEnabled(on); }
QString DispatchRelaySettings::aiToken() const {
    askForSecrets();
    return sync_.byoaiToken();
}

void DispatchRelaySettings::setAiToken(const QString &token, std::function<void(bool)> stored) {
    sync_.setByoaiToken(token, std::move(stored));
}

QString DispatchRelaySettings::aiWorkerURL() { return sync_.byoaiWorkerURL(); }
void DispatchRelaySettings::setAiWorkerURL(const QString &url) { sync_.setByoaiWorkerURL(url); }

void DispatchRelaySettings::registerAI(std::function<void()> done) {
    if (!done) {
        sync_.registerBYOAI();
        return;
    }
    // `done` runs only when the registration brought a token; after a failure it is never called,
    // so a caller can't use it to learn that the attempt ended.
    sync_.registerBYOAI([done = std::move(done)](const DispatchSync::Registration &r) {
        if (r.token) done();
    });
}

QString DispatchRelaySettings::newOfflineToken() { return DispatchSync::generateOfflineBYOAIToken(); }
