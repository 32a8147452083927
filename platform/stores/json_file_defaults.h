#pragma once

#include "platform/defaults/defaults_store.h"

#include <QJsonObject>
#include <memory>

// A defaults suite kept as one JSON file, rewritten atomically after every
// change. Each value is stored with its type tag, so a Boolean stays a Boolean
// and an integer stays an integer across a restart:
//   {"wrenfieldDefaults": 1, "values": {"work": {"int": 5}, "endAt": {"date": "…"}}}
// Entries it does not understand, and keys beside "values" (said once on
// stderr when read), are kept and written back unchanged.
class JsonFileDefaults final : public DefaultsStore {
public:
    // The largest suite file read: settings and the day machine's state take a
    // few KiB.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    // Opens the suite file, creating its folder when missing. A file that exists
    // but is not a suite, or is larger than maxFileBytes, is copied
    // aside ("<name>.broken.json") and the store
    // starts empty; the copy's path is in setAsidePath(). Returns nothing, with
    // a reason in `error`, when the folder cannot be made or written to, or the
    // file cannot be read. `now` dates the copy when the plain name is taken.
    static std::unique_ptr<JsonFileDefaults> open(const QString &path, const QDateTime &now, QString *error = nullptr);

    // Reads a suite file without creating anything (for taking over values from
    // an older suite). Nothing when the file is missing or unreadable.
    static std::unique_ptr<JsonFileDefaults> readExisting(const QString &path);

    QString path() const { return path_; }
    std::optional<QString> setAsidePath() const { return setAside_; }
    // False after a write that failed; the values stay in memory.
    bool lastWriteOk() const { return lastWriteOk_; }

    std::optional<DefaultsValue> value(const QString &key) const override;
    void setValue(const QString &key, const DefaultsValue &v) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

private:
    explicit JsonFileDefaults(QString path) : path_(std::move(path)) {}
    bool load(const QByteArray &bytes);
    void save();

    QString path_;
    DefaultsMap values_;
    QJsonObject unknown_;     // entries with a tag this version does not know
    QJsonObject unknownTop_;  // keys beside "values" (no settings), kept as they are
    std::optional<QString> setAside_;
    bool readOnly_ = false;
    bool lastWriteOk_ = true;
};

// The file of a named suite: <user config folder>/Wrenfield/<suite>.json.
QString defaultsSuitePath(const QString &suite);
