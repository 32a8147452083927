#pragma once

#include "ports/relay_client.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The relay client's settings and status as the Schedule and Your AI tabs use
// them: the phone relay's address and token, the AI link's switch, worker
// address and token, and the worker registration. `changed()` follows every
// change of a setting, of the status line or of the syncing flag. Main thread only.
class RelaySettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RelaySettings() override = default;

    // --- the secret store behind the two tokens ---
    // The tokens are known (the store has loaded); before, they read empty.
    virtual bool secretsReady() const = 0;
    // Where the tokens are kept, in a few words.
    virtual QString secretsDescription() const = 0;
    // Whether the store would not keep this token (the user cancelled the
    // keyring's prompt, or the store could not write), until a write of it is
    // kept, across restarts; meanwhile nothing writes to the store by itself.
    enum class Token { sync, ai };
    virtual bool tokenNotKept(Token which) const = 0;

    // --- the phone relay ---
    virtual QString syncURL() const = 0;
    virtual void setSyncURL(const QString &url) = 0;  // trimmed; empty removes it
    virtual QString syncToken() const = 0;
    virtual void setSyncToken(const QString &token) = 0;  // trimmed; empty deletes it
    // The address and token a request would use now; none while unusable.
    virtual std::optional<RelayCredentials> credentials(const QDateTime &now) = 0;
    virtual bool syncing() const = 0;
    // The HTTP status with which the relay turned away a request made with
    // `creds`' address and token, until one with them goes through.
    virtual std::optional<int> relayRefuses(const RelayCredentials &creds) const = 0;
    // Whether the relay answered the last requests made with `creds`' address
    // and token as a relay does (the last full sync went through), or they
    // failed (nobody answered, or not as a relay does); neither before one was
    // made with them.
    enum class RelayAnswer { notYet, answered, failed };
    virtual RelayAnswer relayAnswer(const RelayCredentials &creds) const = 0;
    virtual QString lastStatusMessage() const = 0;
    // The status line says a failure.
    virtual bool lastStatusFailed() const = 0;
    // The client's rules: https, or http to this computer only; a token of visible characters.
    virtual bool allowedAddress(const QString &url) const = 0;
    virtual bool sendableToken(const QString &token) const = 0;
    // The token's last four characters behind dots.
    virtual QString fingerprint(const QString &token) const = 0;

    // --- the AI link ---
    virtual bool aiEnabled() const = 0;
    virtual void setAiEnabled(bool on) = 0;
    virtual QString aiToken() const = 0;
    // Stores the token; `stored` says later whether the store kept it.
    virtual void setAiToken(const QString &token, std::function<void(bool)> stored) = 0;
    // The effective worker address (the setting, else the relay's, else the built-in one).
    virtual QString aiWorkerURL() = 0;
    virtual void setAiWorkerURL(const QString &url) = 0;  // trimmed, trailing "/" removed; empty removes it
    // Registers with the worker; `done` (if any) runs once a token is in use.
    virtual void registerAI(std::function<void()> done) = 0;
    virtual QString newOfflineToken() = 0;

signals:
    void changed();
};
