#include "platform/secrets/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

KeychainSecretStore::KeychainSecretStore(const QString &service, const QStringList &accounts, QObject *parent)
    : QObject(parent), service_(service), accounts_(accounts) {}

void KeychainSecretStore::load() {
    if (started_) return;
    started_ = true;
    pending_ = int(accounts_.size());
    if (pending_ == 0) finish();
    for (const QString &account : accounts_) {
        auto *job = new QKeychain::ReadPasswordJob(service_, this);
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(account);
        connect(job, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *j) {
            if (j->error() == QKeychain::NoError)
                values_.insert(account, static_cast<QKeychain::ReadPasswordJob *>(j)->textData());
            readFinished();
        });
        job->start();
    }
}

void KeychainSecretStore::readFinished() {
    if (--pending_ == 0) finish();
}

void KeychainSecretStore::finish() {
    loaded_ = true;
    const auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto &f : waiting)
        if (f) f();
}

void KeychainSecretStore::whenReady(std::function<void()> ready) {
    if (loaded_) {
        if (ready) ready();
        return;
    }
    waiting_.append(std::move(ready));
    load();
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
    const std::optional<QString> before = this->value(account);
    values_.insert(account, value);
    auto *job = new QKeychain::WritePasswordJob(service_, this);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(account);
    job->setTextData(value);
    connect(job, &QKeychain::Job::finished, this, [this, account, value, before, done](QKeychain::Job *j) {
        const bool ok = j->error() == QKeychain::NoError;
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
        const bool ok = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
        if (!ok && before && !values_.contains(account)) values_.insert(account, *before);
        if (done) done(ok);
    });
    job->start();
}

QString KeychainSecretStore::backendDescription() const {
    return QStringLiteral("the desktop keyring (service \"%1\")").arg(service_);
}
