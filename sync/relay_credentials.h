#pragma once

#include "ports/relay_client.h"
#include "sync/secret_writes.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class Clock;
class DefaultsStore;
class SecretStore;

// An address and token pair from one source.
struct CredentialPair {
    std::optional<QString> url;
    std::optional<QString> token;
    bool operator==(const CredentialPair &) const = default;
};

// Why no credentials resolved, for the status line.
enum class CredentialProblem { none, missing, insecureAddress, badToken, tokenForAnotherHost, keyringLocked };

namespace RelayCredentialRules {

// "<base without trailing slashes>/<path>"; a path without a leading "/" gets one.
QUrl joinPath(const QUrl &base, const QString &path);
// https, or http to this computer only (localhost, 127.0.0.0/8, ::1).
bool isAllowedAddress(const QUrl &url);
bool isLoopbackHost(const QString &host);
// Only visible ASCII (no blank, no control character): it goes into a header.
bool isSendableToken(const QString &token);
// The last four characters behind dots, for the screen.
QString maskedToken(const QString &token);
// The status line for a problem ("" for none).
QString problemText(CredentialProblem p);

// The companion database's "worker_url" and "worker_token", opened read-only;
// nothing when it is missing, locked, not SQLite or without the table.
CredentialPair readDunloDB(const QString &path);
// The read-only deployment file ("url" and "token" members), if any.
CredentialPair readDeployFile(const QString &path);
// "<prefix>/share/wrenfield/deploy.json" for a program in "<prefix>/bin".
QString deployFileFor(const QString &applicationDir);

}  // namespace RelayCredentialRules

// Finds the pair a request uses: the user's settings first, then the
// deployment file, then the companion database (read at most every 30 s).
// The address and token are chosen one by one, but a token only goes to the
// host it came for: one from the deployment file or the database to its own
// source's address, the user's to the host of the sync URL it was stored with
// ("syncToken.host" beside it in the secret store; a token stored before any
// address takes the first one set, or used). The secret store is asked for
// only once some source has an address; a locked store is asked again at each
// resolve. A token left in the defaults store by an older version is the
// user's until the store holds one (`writes().moveLegacy`). Its writes go
// through `writes()`: the user's own always, the host a token is bound to, which
// it gives by itself, only while that allows them.
class RelayCredentialResolver {
public:
    // `secretsLoaded` is called when a load this resolver asked for has finished.
    RelayCredentialResolver(DefaultsStore &defaults, SecretStore &secrets, CredentialPair deploy, bool allowDunloDB,
                            QString dunloDBPath, std::function<void()> secretsLoaded = {});

    // Nothing when no pair resolves; `problem` says why. With an address but
    // the store not loaded yet, it asks for the load and answers "missing".
    std::optional<RelayCredentials> resolve(const QDateTime &now, CredentialProblem *problem = nullptr);
    // A resolve is waiting for the load it asked for.
    bool awaitingSecrets() const;

    QString urlSetting() const;
    void setURLSetting(const QString &url);
    // Empty until the secret store has loaded.
    QString tokenSetting() const;
    // The user's token, then (once the store has kept it) the host it is for:
    // one write that may prompt. `done` tells whether the token was kept.
    void setTokenSetting(const QString &token, std::function<void(bool)> done = {});

    SecretWrites &writes() { return writes_; }

    // The secret store's accounts (and the defaults store's key of a token
    // left from before): the user's token, and the host it is for.
    static QString tokenAccount() { return QStringLiteral("syncToken"); }
    static QString hostAccount() { return QStringLiteral("syncToken.host"); }

    int databaseReads() const { return dbReads_; }

private:
    struct CachedDB {
        QDateTime checkedAt;
        CredentialPair pair;
    };

    CredentialPair databasePair(const QDateTime &now);

    DefaultsStore &defaults_;
    SecretStore &secrets_;
    SecretWrites writes_;
    CredentialPair deploy_;
    bool allowDB_;
    QString dbPath_;
    std::function<void()> secretsLoaded_;
    bool loadAsked_ = false;
    // The host a token kept without one was last given by itself: asked of the
    // store once (a keyring may prompt for it), not again at each resolve.
    QString hostGiven_;
    std::optional<CachedDB> cached_;
    int dbReads_ = 0;
};
