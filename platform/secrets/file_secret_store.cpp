#include "platform/secrets/file_secret_store.h"

#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

FileSecretStore::FileSecretStore(const QString &folder)
    : folder_(folder), path_(QDir(folder).filePath(QStringLiteral("secrets.json"))) {}

const QHash<QString, QString> &FileSecretStore::values() const {
    if (!values_) {
        values_.emplace();
        if (const auto bytes = SafeFiles::readAll(path_)) {
            const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (it->isString()) values_->insert(it.key(), it->toString());
        }
    }
    return *values_;
}

std::optional<QString> FileSecretStore::value(const QString &account) const {
    const auto it = values().constFind(account);
    if (it == values().cend()) return std::nullopt;
    return *it;
}

bool FileSecretStore::write(const QHash<QString, QString> &all) {
    if (!SafeFiles::makePrivateFolder(folder_)) return false;
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QJsonObject o;
    for (auto it = all.begin(); it != all.end(); ++it) o.insert(it.key(), it.value());
    if (!SafeFiles::writeAtomic(path_, QJsonDocument(o).toJson())) return false;
    return QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

void FileSecretStore::setValue(const QString &account, const QString &value, Done done) {
    QHash<QString, QString> next = values();
    next.insert(account, value);
    const bool ok = write(next);
    if (ok) values_ = next;
    if (done) done(ok);
}

void FileSecretStore::remove(const QString &account, Done done) {
    QHash<QString, QString> next = values();
    next.remove(account);
    const bool ok = write(next);
    if (ok) values_ = next;
    if (done) done(ok);
}

QString FileSecretStore::backendDescription() const {
    return QStringLiteral("a plain-text file readable only by you (%1): no keyring was found").arg(path_);
}
