/*
 * Keeps a map of account names to tokens in one JSON file and serves reads from a copy in memory.
 * The first call of values(), from a read or a write, fills that copy and settles whether the file
 * may be replaced. setValue() and remove() change a second map, hand it whole to write(), and take
 * it over as the copy only when the file was replaced, so memory doesn't run ahead of the disk.
 */
#include "platform/secrets/file_secret_store.h"

#include "platform/defaults/safe_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// The secrets of a file's bytes: one JSON object whose members are all strings.
std::optional<QHash<QString, QString>> decodeSecrets(const QByteArray &bytes) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    QHash<QString, QString> out;
    const QJsonObject o = doc.object();
    // One member that is no string rejects the whole file: {"a":"x","b":1} gives nothing, not just
    // "a". Keeping "a" alone would let the next write drop "b" without a copy aside.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it->isString()) return std::nullopt;
        out.insert(it.key(), it->toString());
    }
    return out;
}

void say(const QString &line) { std::fprintf(stderr, "wrenfield: %s\n", qPrintable(line)); }

}  // namespace

FileSecretStore::FileSecretStore(const QString &folder)
    : folder_(folder), path_(QDir(folder).filePath(QStringLiteral("secrets.json"))) {}

const QHash<QString, QString> &FileSecretStore::values() const {
    if (values_) return *values_;
    // The empty map is set before the read, so whatever comes of it the file is read and
    // complained about once. A missing file simply stays this empty map.
    values_.emplace();
    const BoundedRead::Result read = SafeFiles::read(path_, maxFileBytes);
    if (read.status == BoundedRead::Result::Status::missing) return *values_;
    if (const auto decoded = read.ok() ? decodeSecrets(read.bytes) : std::nullopt) {
        *values_ = *decoded;
        return *values_;
    }
    const QString why = read.ok() ? QStringLiteral("it is not a JSON object of texts") : read.reason;
    if (const auto copy = SafeFiles::setAside(path_, QDateTime::currentDateTime())) {
        say(QStringLiteral("%1 cannot be read (%2); a copy is kept at %3, and the tokens it held need to be "
                           "entered again")
                .arg(path_, why, *copy));
    } else {
        unreadable_ = true;
        say(QStringLiteral("%1 cannot be read (%2) and could not be copied aside; no token is saved until it is "
                           "fixed or removed")
                .arg(path_, why));
    }
    return *values_;
}

std::optional<QString> FileSecretStore::value(const QString &account) const {
    const auto it = values().constFind(account);
    if (it == values().cend()) return std::nullopt;
    return *it;
}

bool FileSecretStore::write(const QHash<QString, QString> &all) {
    if (unreadable_) {
        // Never over an unreadable file that has no copy: try the copy again first.
        if (QFileInfo::exists(path_) && !SafeFiles::setAside(path_, QDateTime::currentDateTime())) return false;
        // Reached when the file is gone or now has its copy; later writes skip the check.
        unreadable_ = false;
    }
    if (!SafeFiles::makePrivateFolder(folder_)) return false;
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QJsonObject o;
    for (auto it = all.begin(); it != all.end(); ++it) o.insert(it.key(), it.value());
    // A failed write is taken back (the copy in memory goes back), so nothing is held to retry.
    if (!SafeFiles::writeAtomic(path_, QJsonDocument(o).toJson(), nullptr, {.keepForRetry = false})) return false;
    return QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
}

void FileSecretStore::setValue(const QString &account, const QString &value, Done done) {
    // values() must run before write(): it is what sets unreadable_, which write() goes by.
    QHash<QString, QString> next = values();
    next.insert(account, value);
    const bool ok = write(next);
    if (ok) values_ = next;
    if (done) done(ok);
}

void FileSecretStore::remove(const QString &account, Done done) {
    QHash<QString, QString> next = values();
    // An account that isn't there still leads to a full rewrite, and `done` gets that write's
    // result.
    next.remove(account);
    const bool ok = write(next);
    if (ok) values_ = next;
    if (done) done(ok);
}

QString FileSecretStore::backendDescription() const {
    return QStringLiteral("a plain-text file readable only by you (%1): no keyring was found").arg(path_);
}
