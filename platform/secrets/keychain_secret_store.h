#pragma once

#include "platform/secrets/secret_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// Secrets in the desktop's keyring (Secret Service or KWallet) through
// QtKeychain, under one service name. The given accounts are read into the
// copy asynchronously at construction; QtKeychain's own plain-text fallback
// stays off.
class KeychainSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    KeychainSecretStore(const QString &service, const QStringList &accounts, QObject *parent = nullptr);

    bool isReady() const override { return pending_ == 0; }
    void whenReady(std::function<void()> ready) override;
    std::optional<QString> value(const QString &account) const override;
    void setValue(const QString &account, const QString &value, Done done = {}) override;
    void remove(const QString &account, Done done = {}) override;
    QString backendDescription() const override;

private:
    void loaded();

    QString service_;
    QHash<QString, QString> values_;
    int pending_ = 0;
    QList<std::function<void()>> waiting_;
};
