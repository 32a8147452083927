/*
 * Decides which sync address and token a request may use, and stores the ones the user enters. A
 * resolve picks the address first, then needs the secret store loaded, then looks for a token that
 * belongs to the address's host, and checks the form of both last. The setters keep a host beside
 * the user's token, and resolve compares the chosen address with it. The database and file readers
 * answer with an empty or half-filled pair instead of an error, so a source that can't be read
 * simply counts as absent.
 */
#include "sync/relay_credentials.h"

#include "platform/defaults/defaults_store.h"
#include "platform/defaults/safe_files.h"
#include "platform/secrets/secret_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>

namespace {

const QString kURLKey = QStringLiteral("syncURL");

// A value of blanks alone counts as not set, so the next source gets its turn.
std::optional<QString> nonEmpty(const QString &s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Empty without an address or when it has no host. Callers test for that before they match a
// token, because two empty hosts would compare as equal.
QString hostOf(const std::optional<QString> &url) { return url ? QUrl(*url).host().toLower() : QString(); }

QString withoutTrailingSlashes(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

}  // namespace

namespace RelayCredentialRules {

// Joined as text, so a query inside `path` stays a query: a base path of "/api/" with "v1?x=1"
// gives "/api/v1?x=1". The fallback sets only the path, which would encode the "?", and serves
// just when strict parsing refuses the joined text.
QUrl joinPath(const QUrl &base, const QString &path) {
    const QString p = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    const QUrl joined(withoutTrailingSlashes(base.toString()) + p, QUrl::StrictMode);
    if (joined.isValid()) return joined;
    QUrl fallback = base;
    fallback.setPath(withoutTrailingSlashes(base.path()) + p);
    return fallback;
}

// No name is looked up: apart from "localhost", only a numeric address can count as this computer.
bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;  // ::ffff:127.x.y.z
}

bool isAllowedAddress(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool isSendableToken(const QString &token) {
    if (token.isEmpty()) return false;
    // A space (0x20), a line break or DEL (0x7F) anywhere refuses the whole token; a line break
    // would end the header early.
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) return false;
    return true;
}

QString maskedToken(const QString &token) {
    if (token.isEmpty()) return {};
    return QStringLiteral("••••") + token.right(4);
}

QString problemText(CredentialProblem p) {
    switch (p) {
        case CredentialProblem::none:
            return {};
        case CredentialProblem::missing:
            return QStringLiteral("No sync URL or token configured yet.");
        case CredentialProblem::insecureAddress:
            return QStringLiteral("The sync URL must start with https:// (http only for this computer).");
        case CredentialProblem::badToken:
            return QStringLiteral("The sync token may hold only visible characters, no spaces.");
        case CredentialProblem::tokenForAnotherHost:
            return QStringLiteral("The sync token was saved for another sync URL: enter it again for this one.");
        case CredentialProblem::keyringLocked:
            return QStringLiteral("The keyring is locked: sync waits until it is unlocked.");
    }
    return {};
}

CredentialPair readDunloDB(const QString &path) {
    CredentialPair out;
    if (!QFileInfo(path).isFile()) return out;
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        if (db) sqlite3_close(db);
        return out;
    }
    sqlite3_stmt *stmt = nullptr;
    // Opening doesn't read the file yet, so a file that is not a database, or has no `kv` table,
    // shows up here.
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv WHERE key IN ('worker_url', 'worker_token');", -1, &stmt,
                     nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
    // Any result but a row ends the loop, a busy database included, and what was read until then
    // is kept.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto *k = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
        // SQL NULL comes back as a null pointer. The texts belong to the statement and last only
        // until the next step, so they are copied into QStrings.
        if (!k || !v) continue;
        const auto value = nonEmpty(QString::fromUtf8(v));
        if (!value) continue;
        const QString key = QString::fromUtf8(k);
        if (key == QLatin1String("worker_url")) out.url = value;
        if (key == QLatin1String("worker_token")) out.token = value;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

CredentialPair readDeployFile(const QString &path) {
    CredentialPair out;
    const auto bytes = SafeFiles::readAll(path);
    if (!bytes) return out;
    // Broken JSON, or a top level that is no object, gives an empty object, and both members stay
    // unset.
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
    if (o.value(QLatin1String("url")).isString()) out.url = nonEmpty(o.value(QLatin1String("url")).toString());
    if (o.value(QLatin1String("token")).isString()) out.token = nonEmpty(o.value(QLatin1String("token")).toString());
    return out;
}

QString deployFileFor(const QString &applicationDir) {
    return QDir(applicationDir).absoluteFilePath(QStringLiteral("../share/wrenfield/deploy.json"));
}

}  // namespace RelayCredentialRules

using namespace RelayCredentialRules;

RelayCredentialResolver::RelayCredentialResolver(DefaultsStore &defaults, SecretStore &secrets, CredentialPair deploy,
                                                 bool allowDunloDB, QString dunloDBPath,
                                                 std::function<void()> secretsLoaded)
    : defaults_(defaults),
      secrets_(secrets),
      writes_(secrets, defaults),
      deploy_(std::move(deploy)),
      allowDB_(allowDunloDB),
      dbPath_(std::move(dunloDBPath)),
      secretsLoaded_(std::move(secretsLoaded)) {}

QString RelayCredentialResolver::urlSetting() const { return defaults_.string(kURLKey).valueOr(QString()); }

void RelayCredentialResolver::setURLSetting(const QString &url) {
    const auto t = nonEmpty(url);
    if (t)
        defaults_.setString(kURLKey, *t);
    else
        defaults_.remove(kURLKey);
    // A token stored before any address goes with the first one set.
    const QString host = hostOf(t);
    // A host already stored is left alone: after a move from host A to host B the token stays
    // bound to A, and resolve reports tokenForAnotherHost instead of sending it to B. Before the
    // store is ready the token reads as empty, so nothing is bound.
    if (!host.isEmpty() && secrets_.isReady() && nonEmpty(tokenSetting()) &&
        !nonEmpty(secrets_.value(hostAccount()).value_or(QString())))
        writes_.setValue(hostAccount(), host);
}

QString RelayCredentialResolver::tokenSetting() const {
    if (!secrets_.isReady()) return {};
    return secrets_.value(tokenAccount()).value_or(QString());
}

void RelayCredentialResolver::setTokenSetting(const QString &token, std::function<void(bool)> done) {
    const auto t = nonEmpty(token);
    // Stored for the address it is typed with, once the store has the token:
    // a store that prompts asks once, and one whose prompt was cancelled is
    // not asked again for the host.
    const QString host = t ? hostOf(nonEmpty(urlSetting())) : QString();
    // The host is captured now, so an address changed while the store is still prompting doesn't
    // alter what this token is bound to.
    auto then = [this, host] {
        defaults_.remove(tokenAccount());  // a token left from before would otherwise move over it
        // Clearing the token comes through here too, so no old host is left for a later token to
        // be measured against.
        if (host.isEmpty())
            writes_.remove(hostAccount());
        else
            writes_.setValue(hostAccount(), host);
    };
    if (t)
        writes_.setValue(tokenAccount(), *t, std::move(done), then);
    else
        writes_.remove(tokenAccount(), std::move(done), then);
}

CredentialPair RelayCredentialResolver::databasePair(const QDateTime &now) {
    // A pair read at 10:00:00 serves until 10:00:29 and is read again at 10:00:30. The second test
    // is for a clock set back: the difference is then negative, and would keep the old pair until
    // the clock caught up.
    if (cached_ && cached_->checkedAt.secsTo(now) < 30 && cached_->checkedAt <= now) return cached_->pair;
    const CredentialPair pair = readDunloDB(dbPath_);
    ++dbReads_;
    cached_ = CachedDB{now, pair};
    return pair;
}

bool RelayCredentialResolver::awaitingSecrets() const { return loadAsked_ && !secrets_.isReady(); }

std::optional<RelayCredentials> RelayCredentialResolver::resolve(const QDateTime &now, CredentialProblem *problem) {
    auto fail = [&](CredentialProblem p) -> std::optional<RelayCredentials> {
        if (problem) *problem = p;
        return std::nullopt;
    };
    if (problem) *problem = CredentialProblem::none;
    // The address first: without one the secret store is not needed at all.
    const auto settingURL = nonEmpty(urlSetting());
    const bool deployPair = deploy_.url && deploy_.token;
    std::optional<CredentialPair> db;
    // Read this early only if the database is the last possible source of an address; otherwise it
    // waits until a token is lacking.
    if (allowDB_ && !settingURL && !deploy_.url) db = databasePair(now);
    const std::optional<QString> url = settingURL    ? settingURL
                                       : deploy_.url ? deploy_.url
                                       : db          ? db->url
                                                     : std::nullopt;
    if (!url) return fail(CredentialProblem::missing);
    // Until the secret store has loaded, the user's token is unknown: no
    // request. A locked store is asked again each time.
    if (!secrets_.isReady()) {
        // `secretsLoaded_` is handed over just once; later asks of a locked store pass an empty
        // callback, so it isn't registered again at each resolve.
        if (!loadAsked_) {
            loadAsked_ = true;
            secrets_.whenReady(secretsLoaded_);
        } else if (secrets_.isLocked()) {
            secrets_.whenReady({});
        }
        return fail(secrets_.isLocked() ? CredentialProblem::keyringLocked : CredentialProblem::missing);
    }
    const auto legacyToken = defaults_.string(tokenAccount()).opt();  // until the store has taken it
    const auto storedToken = nonEmpty(tokenSetting());
    // The store's token wins over the one left in the defaults.
    std::optional<QString> userToken = storedToken ? storedToken : (legacyToken ? nonEmpty(*legacyToken) : std::nullopt);

    const QString host = QUrl(*url).host().toLower();
    // The user's token goes only to the host it was stored for; one stored
    // without an address takes the first the user's own setting gives it.
    bool tokenElsewhere = false;
    if (storedToken) {
        const auto bound = nonEmpty(secrets_.value(hostAccount()).value_or(QString()));
        if (bound && bound->compare(host, Qt::CaseInsensitive) != 0) {
            // Dropping the token doesn't end the search: the deployment file or the database may
            // still have one for this host, and the problem is reported only if neither does.
            userToken.reset();
            tokenElsewhere = true;
        } else if (!bound && settingURL && !host.isEmpty() && host != hostGiven_ && writes_.mayWriteByItself()) {
            // Remembered before the write, so the next resolve doesn't ask again even if the store
            // refused it.
            hostGiven_ = host;
            writes_.setValue(hostAccount(), host);
        }
    }
    // Skipped when the deployment file has both parts, even if its token turns out to be for
    // another host.
    if (!db && allowDB_ && !userToken && !deployPair) db = databasePair(now);

    // A token that came with a source's address goes only to that address's host.
    std::optional<QString> token = userToken;
    // With the user's address on host A and a deployment pair for host B, the deployment token is
    // passed over here.
    if (!token && deploy_.token && hostOf(deploy_.url) == host && !host.isEmpty()) token = deploy_.token;
    if (!token && db && db->token && hostOf(db->url) == host && !host.isEmpty()) token = db->token;
    if (!token) return fail(tokenElsewhere ? CredentialProblem::tokenForAnotherHost : CredentialProblem::missing);

    // The host was taken from a tolerant parse; the address handed out must also pass the strict
    // one. Text without a scheme counts as missing, not as insecure.
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return fail(CredentialProblem::missing);
    if (!isAllowedAddress(parsed)) return fail(CredentialProblem::insecureAddress);
    if (!isSendableToken(*token)) return fail(CredentialProblem::badToken);
    // The last member is false only when both the address and the token are the user's own, a
    // token left in the defaults included.
    return RelayCredentials{parsed, *token, !settingURL || !userToken};
}
