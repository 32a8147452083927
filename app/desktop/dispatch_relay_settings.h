#pragma once

#include "settings/window/relay_settings.h"

class DispatchSync;
class SecretStore;

// The settings tabs' view of the relay client: its two settings pairs, its
// status and its rules, straight from DispatchSync and its secret store.
// The store is loaded when a tab first asks for a token or whether the tokens
// are known, and `changed()` follows when it has. Status lines show a token
// only by its last four characters.
class DispatchRelaySettings final : public RelaySettings {
    Q_OBJECT
public:
    DispatchRelaySettings(DispatchSync &sync, SecretStore &secrets, QObject *parent = nullptr);

    bool secretsReady() const override;
    QString secretsDescription() const override;
    bool tokenNotKept(Token which) const override;
    QString syncURL() const override;
    void setSyncURL(const QString &url) override;
    QString syncToken() const override;
    void setSyncToken(const QString &token) override;
    std::optional<RelayCredentials> credentials(const QDateTime &now) override;
    bool syncing() const override;
    std::optional<int> relayRefuses(const RelayCredentials &creds) const override;
    RelayAnswer relayAnswer(const RelayCredentials &creds) const override;
    QString lastStatusMessage() const override;
    bool lastStatusFailed() const override;
    bool allowedAddress(const QString &url) const override;
    bool sendableToken(const QString &token) const override;
    QString fingerprint(const QString &token) const override;
    bool aiEnabled() const override;
    void setAiEnabled(bool on) override;
    QString aiToken() const override;
    void setAiToken(const QString &token, std::function<void(bool)> stored) override;
    QString aiWorkerURL() override;
    void setAiWorkerURL(const QString &url) override;
    void registerAI(std::function<void()> done) override;
    QString newOfflineToken() override;

private:
    void askForSecrets() const;

    DispatchSync &sync_;
    SecretStore &secrets_;
    mutable bool asked_ = false;
};
