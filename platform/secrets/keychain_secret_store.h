#pragma once

#include "platform/secrets/secret_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// Secrets in the desktop's keyring (Secret Service or KWallet) through
// QtKeychain, under one service name. The given accounts are read into the
// copy asynchronously when first asked for, so the keyring library stays
// unloaded until then; a write before that waits for the load and goes on
// after it. QtKeychain's own plain-text fallback stays off.
class KeychainSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    KeychainSecretStore(const QString &service, const QStringList &accounts, QObject *parent = nullptr);

    bool isReady() const override { return loaded_; }
    void whenReady(std::function<void()> ready) override;
    std::optional<QString> value(const QString &account) const override;
    void setValue(const QString &account, const QString &value, Done done = {}) override;
    void remove(const QString &account, Done done = {}) override;
    QString backendDescription() const override;

private:
    void load();
    void readFinished();
    void finish();
    void write(const QString &account, const QString &value, const Done &done);
    void erase(const QString &account, const Done &done);

    QString service_;
    QStringList accounts_;
    QHash<QString, QString> values_;
    bool started_ = false;
    bool loaded_ = false;
    int pending_ = 0;
    QList<std::function<void()>> waiting_;
};
