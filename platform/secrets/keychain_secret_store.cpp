#include "platform/secrets/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QPointer>

KeychainSecretStore::KeychainSecretStore(const QString &service, const QStringList &accounts, QObject *parent)
    : QObject(parent), service_(service) {
    pending_ = int(accounts.size());
    for (const QString &account : accounts) {
        auto *job = new QKeychain::ReadPasswordJob(service_, this);
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(account);
        connect(job, &QKeychain::Job::finished, this, [this, account](QKeychain::Job *j) {
            if (j->error() == QKeychain::NoError)
                values_.insert(account, static_cast<QKeychain::ReadPasswordJob *>(j)->textData());
            loaded();
        });
        job->start();
    }
}

void KeychainSecretStore::loaded() {
    if (--pending_ > 0) return;
    pending_ = 0;
    const auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto &f : waiting)
        if (f) f();
}

void KeychainSecretStore::whenReady(std::function<void()> ready) {
    if (isReady()) {
        if (ready) ready();
    } else {
        waiting_.append(std::move(ready));
    }
}

std::optional<QString> KeychainSecretStore::value(const QString &account) const {
    const auto it = values_.constFind(account);
    if (it == values_.cend()) return std::nullopt;
    return *it;
}

void KeychainSecretStore::setValue(const QString &account, const QString &value, Done done) {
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

void KeychainSecretStore::remove(const QString &account, Done done) {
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
