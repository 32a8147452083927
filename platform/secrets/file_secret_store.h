#pragma once

#include "platform/secrets/secret_store.h"

#include <QHash>

// Secrets in a plain-text JSON file, readable by the user only (0600 in a 0700
// folder), for desktops without a keyring. Ready at once: the file is read at
// the first value or write, not before. Writes are confirmed when the file
// was replaced whole.
//
// The file is one JSON object of strings. A file that is there but cannot be
// read as one (damaged, too large, no regular file) is copied aside
// ("secrets.broken.json") before the next write replaces it, and said on
// stderr; when it cannot be copied, writes are refused and the file is left
// as it is, so no token it may hold is lost.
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
    // The largest secrets file read.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

private:
    const QHash<QString, QString> &values() const;
    bool write(const QHash<QString, QString> &all);

    QString folder_;
    QString path_;
    mutable std::optional<QHash<QString, QString>> values_;  // once read
    // The file was there but unreadable and is not yet copied aside.
    mutable bool unreadable_ = false;
};
