#pragma once

#include "platform/secrets/secret_store.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// Secrets in the desktop's keyring (Secret Service or KWallet) through
// QtKeychain, under one service name. The given accounts are read into the
// copy asynchronously when first asked for, so the keyring library stays
// unloaded until then; a write before that waits for the load and goes on
// after it. QtKeychain's own plain-text fallback stays off.
//
// A keyring that is locked, or doesn't answer, is not an empty one: the copy
// is then not ready and isLocked() says so (on stderr too, once); what it
// held stays, readers and writers wait, and a later whenReady() asks again. The Secret Service is asked first, without a
// prompt, whether this service's items are still locked: only an open
// keyring is read. (A locked Secret Service answers a read with "not found".)
//
// An account missing under the service and present under `legacyService`
// (when given) is taken from there once: written under the service, then
// removed from the old one.
class KeychainSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    KeychainSecretStore(const QString &service, const QStringList &accounts, const QString &legacyService = {},
                        QObject *parent = nullptr);

    // The service name of `base` for one data folder: "<base>:<folder>", the
    // folder absolute and with its links resolved when it exists.
    static QString serviceFor(const QString &base, const QString &dataFolder);

    bool isReady() const override { return loaded_; }
    bool isLocked() const override { return locked_; }
    void whenReady(std::function<void()> ready) override;
    std::optional<QString> value(const QString &account) const override;
    void setValue(const QString &account, const QString &value, Done done = {}) override;
    void remove(const QString &account, Done done = {}) override;
    QString backendDescription() const override;

private:
    enum class Read { found, missing, failed };

    void load();
    void askWhetherLocked(std::function<void(std::optional<bool>)> answer);
    void readAll();
    void readFinished(const QString &account, Read read, const QString &value);
    void takeLegacy(const QStringList &missing);
    void finish();
    void becomeLocked(const QString &why);
    void write(const QString &account, const QString &value, const Done &done);
    void erase(const QString &account, const Done &done);

    QString service_;
    QString legacyService_;
    QStringList accounts_;
    QHash<QString, QString> values_;
    bool loading_ = false;
    bool loaded_ = false;
    bool locked_ = false;
    bool saidLocked_ = false;
    QElapsedTimer lastBlindTry_;  // a retry without the Secret Service to ask first
    int pending_ = 0;
    QHash<QString, QString> read_;
    QStringList missing_;
    bool failed_ = false;
    QList<std::function<void()>> waiting_;
};
