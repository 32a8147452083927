/*
 * Loads a fixed list of accounts from the keyring into values_ and then passes each change on to
 * it. A load runs from load() through askWhetherLocked(), readAll() and, for missing accounts,
 * takeLegacy(), and ends in finish() or becomeLocked(). The steps are chained by callbacks and
 * share pending_, read_, missing_ and failed_, so one load runs at a time. setValue() and remove()
 * go through whenReady(), which holds them in waiting_ until finish(). value() looks in the copy
 * alone and starts nothing.
 */
#include "platform/secrets/keychain_secret_store.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusMessage>
#include <cstdio>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// Without the Secret Service to ask whether the keyring is open, another try
// (which may prompt for the keyring's password) comes at most this often.
constexpr qint64 kBlindRetryMs = 5 * 60 * 1000;

using Attributes = QMap<QString, QString>;

// The Secret Service's answer, without any prompt, to whether an item that
// QtKeychain keeps for `service` is locked; nothing when there is no Secret
// Service to ask.
QDBusPendingCall searchItems(const QString &service) {
    // Qt can't put the map into a D-Bus message until its type is registered; the static does that
    // once, before the first call.
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(Attributes{{QStringLiteral("server"), service}});
    return QDBusConnection::sessionBus().asyncCall(call);
}

}  // namespace

// With base "app", a link "/home/u/data" to "/disk/data" gives "app:/disk/data", so both paths
// share one entry. canonicalFilePath() is empty for a folder that doesn't exist, and then the
// cleaned absolute path is used.
QString KeychainSecretStore::serviceFor(const QString &base, const QString &dataFolder) {
    const QFileInfo folder(dataFolder);
    const QString canonical = folder.canonicalFilePath();
    return base + QLatin1Char(':') + (canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical);
}

KeychainSecretStore::KeychainSecretStore(const QString &service, const QStringList &accounts,
                                         const QString &legacyService, QObject *parent)
    : QObject(parent), service_(service), legacyService_(legacyService), accounts_(accounts) {}

void KeychainSecretStore::whenReady(std::function<void()> ready) {
    if (loaded_) {
        if (ready) ready();
        return;
    }
    if (ready) waiting_.append(std::move(ready));  // an empty one only asks for the load
    load();
}

void KeychainSecretStore::load() {
    // A second request during a load only joins waiting_. Starting again would reset the counters
    // under the jobs still running.
    if (loading_ || loaded_) return;
    loading_ = true;
    askWhetherLocked([this](std::optional<bool> locked) {
        if (locked == true) {
            becomeLocked(QStringLiteral("locked"));
            return;
        }
        // Without an answer, the first load reads straight away because locked_ is still false. If
        // that fails, the next request reads again and starts the timer; requests in the five
        // minutes after it end here.
        if (!locked && locked_) {
            // No Secret Service to ask: try again, but not on every request.
            if (lastBlindTry_.isValid() && !lastBlindTry_.hasExpired(kBlindRetryMs)) {
                // The load is given up but waiting_ is kept, so those callers are served by
                // whichever later load succeeds.
                loading_ = false;
                return;
            }
            lastBlindTry_.start();
        }
        readAll();
    });
}

void KeychainSecretStore::askWhetherLocked(std::function<void(std::optional<bool>)> answer) {
    QStringList services{service_};
    if (!legacyService_.isEmpty()) services << legacyService_;
    struct Asking {
        int left = 0;
        bool locked = false;
        bool unanswered = false;
    };
    auto asking = std::make_shared<Asking>();
    // Set to the full count before any reply can arrive, so only the last reply gives the answer.
    // Locked outweighs unanswered: with one service locked and the other silent the answer is
    // true. It is false only when each service replied and none had locked items.
    asking->left = int(services.size());
    for (const QString &service : std::as_const(services)) {
        auto *watcher = new QDBusPendingCallWatcher(searchItems(service), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [asking, answer](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            // SearchItems replies with two lists, the unlocked items and then the locked ones;
            // index 1 is the locked list.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
                asking->unanswered = true;
            else if (!qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1)).isEmpty())
                asking->locked = true;
            if (--asking->left > 0) return;
            if (asking->locked)
                answer(true);
            else
                answer(asking->unanswered ? std::nullopt : std::optional<bool>(false));
        });
    }
}

void KeychainSecretStore::readAll() {
    pending_ = int(accounts_.size());
    read_.clear();
    missing_.clear();
    failed_ = false;
    // Without accounts there is no job whose end could call finish(), and the waiting callers
    // would never be run.
    if (pending_ == 0) {
        finish();
        return;
    }
    for (const QString &account : std::as_const(accounts_)) {
        auto *job = new QKeychain::ReadPasswordJob(service_, this);
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(account);
        connect(job, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *j) {
            // "Not found" is a proper answer about one account; any other error says nothing about
            // it and fails the whole load.
            const QKeychain::Error e = j->error();
            if (e == QKeychain::NoError)
                readFinished(account, Read::found, static_cast<QKeychain::ReadPasswordJob *>(j)->textData());
            else
                readFinished(account, e == QKeychain::EntryNotFound ? Read::missing : Read::failed, {});
        });
        job->start();
    }
}

void KeychainSecretStore::readFinished(const QString &account, Read read, const QString &value) {
    if (read == Read::found) read_.insert(account, value);
    if (read == Read::missing) missing_ << account;
    if (read == Read::failed) failed_ = true;
    // Nothing is decided until the last job reports. With three accounts, two found and one
    // failed, the load ends as locked and read_ never reaches values_, so no account is mistaken
    // for an absent one.
    if (--pending_ > 0) return;
    if (failed_) {
        becomeLocked(QStringLiteral("not answering"));
        return;
    }
    if (!missing_.isEmpty() && !legacyService_.isEmpty()) {
        takeLegacy(missing_);
        return;
    }
    finish();
}

// Counts with pending_ again, which is back at 0 once the reads are done. An account that can't be
// read from the old service is left absent and doesn't stop the load.
void KeychainSecretStore::takeLegacy(const QStringList &missing) {
    pending_ = int(missing.size());
    for (const QString &account : missing) {
        auto *job = new QKeychain::ReadPasswordJob(legacyService_, this);
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(account);
        connect(job, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *j) {
            if (j->error() == QKeychain::NoError) {
                const QString value = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
                read_.insert(account, value);
                // Kept under this service first; only then gone from the old one.
                auto *move = new QKeychain::WritePasswordJob(service_, this);
                move->setInsecureFallback(false);
                move->setAutoDelete(true);
                move->setKey(account);
                move->setTextData(value);
                connect(move, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *w) {
                    // The old entry stays when the write failed, so a later run finds the account
                    // missing here and takes it over again.
                    if (w->error() != QKeychain::NoError) return;
                    auto *drop = new QKeychain::DeletePasswordJob(legacyService_, this);
                    drop->setInsecureFallback(false);
                    drop->setAutoDelete(true);
                    drop->setKey(account);
                    drop->start();
                });
                move->start();
            }
            // Doesn't wait for the move: the value is already in read_, so readers can have it
            // while the keyring is still being written.
            if (--pending_ == 0) finish();
        });
        job->start();
    }
}

// The copy and the flags are set before any callback runs, since callbacks read value() and may
// call whenReady() again, which must then answer at once. The list is moved out first so that such
// calls can't alter it during the loop. Queued writes run here too, on top of the loaded values.
void KeychainSecretStore::finish() {
    for (auto it = read_.cbegin(); it != read_.cend(); ++it) values_.insert(it.key(), it.value());
    read_.clear();
    loading_ = false;
    loaded_ = true;
    locked_ = false;
    const auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto &f : waiting)
        if (f) f();
}

// Leaves values_ and waiting_ alone, and clears loading_ so that a later whenReady() can try
// again.
void KeychainSecretStore::becomeLocked(const QString &why) {
    loading_ = false;
    locked_ = true;
    if (saidLocked_) return;
    saidLocked_ = true;
    std::fprintf(stderr,
                 "wrenfield: the keyring (service \"%s\") is %s: the sync and AI-link tokens are read once it is "
                 "open\n",
                 qPrintable(service_), qPrintable(why));
}

std::optional<QString> KeychainSecretStore::value(const QString &account) const {
    const auto it = values_.constFind(account);
    if (it == values_.cend()) return std::nullopt;
    return *it;
}

void KeychainSecretStore::setValue(const QString &account, const QString &value, Done done) {
    // The write follows the load, so the value read can't cover it.
    whenReady([this, account, value, done] { write(account, value, done); });
}

void KeychainSecretStore::remove(const QString &account, Done done) {
    whenReady([this, account, done] { erase(account, done); });
}

void KeychainSecretStore::write(const QString &account, const QString &value, const Done &done) {
    // Taken before the copy changes, as the value to go back to. Readers see the new value at
    // once, before the keyring has confirmed it.
    const std::optional<QString> before = this->value(account);
    values_.insert(account, value);
    auto *job = new QKeychain::WritePasswordJob(service_, this);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(account);
    job->setTextData(value);
    connect(job, &QKeychain::Job::finished, this, [this, account, value, before, done](QKeychain::Job *j) {
        const bool ok = j->error() == QKeychain::NoError;
        // Say "a" and then "b" are written and the write of "a" fails: the copy holds "b", so it
        // is left alone.
        if (!ok && values_.value(account) == value) {  // a later write wins over this failure
            if (before)
                values_.insert(account, *before);
            else
                values_.remove(account);
        }
        if (done) done(ok);
    });
    job->start();
}

void KeychainSecretStore::erase(const QString &account, const Done &done) {
    const std::optional<QString> before = value(account);
    values_.remove(account);
    auto *job = new QKeychain::DeletePasswordJob(service_, this);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(account);
    connect(job, &QKeychain::Job::finished, this, [this, account, before, done](QKeychain::Job *j) {
        // An entry that was not there counts as removed, since the result is the same.
        const bool ok = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
        // Put back only if the account is still absent; a value set since then is newer and stays.
        if (!ok && before && !values_.contains(account)) values_.insert(account, *before);
        if (done) done(ok);
    });
    job->start();
}

QString KeychainSecretStore::backendDescription() const {
    return QStringLiteral("the desktop keyring (service \"%1\")").arg(service_);
}
