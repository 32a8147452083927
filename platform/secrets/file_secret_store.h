#pragma once

#include "platform/secrets/secret_store.h"

#include <QHash>

// Secrets in a plain-text JSON file, readable by the user only (0600 in a 0700
// folder), for desktops without a keyring. Ready at once: the file is read at
// the first value or write, not before. Writes are confirmed when the file
// was replaced whole.
class FileSecretStore final : public SecretStore {
public:
    // `folder` is made (0700) when missing; the file is "<folder>/secrets.json".
    explicit FileSecretStore(const QString &folder);

    bool isReady() const override { return true; }
    void whenReady(std::function<void()> ready) override {
        if (ready) ready();
    }
    std::optional<QString> value(const QString &account) const override;
    void setValue(const QString &account, const QString &value, Done done = {}) override;
    void remove(const QString &account, Done done = {}) override;
    QString backendDescription() const override;

    QString path() const { return path_; }

private:
    const QHash<QString, QString> &values() const;
    bool write(const QHash<QString, QString> &all);

    QString folder_;
    QString path_;
    mutable std::optional<QHash<QString, QString>> values_;  // once read
};
