#pragma once

#include "platform/defaults/defaults_store.h"
#include "platform/defaults/safe_files.h"

#include <QJsonObject>
#include <functional>
#include <memory>

// A defaults suite kept as one JSON file, rewritten atomically after every
// change. Each value is stored with its type tag, so a Boolean stays a Boolean
// and an integer stays an integer across a restart. The file is written for
// hand edits, one setting a line, each value as compact JSON (a long list
// takes one line, no more than its text):
//   {
//       "values": {
//           "endAt": {"date":"…"},
//           "work": {"int":5}
//       },
//       "wrenfieldDefaults": 1
//   }
// Any JSON layout of the same content is read. Entries it does not
// understand, and keys beside "values" (said once on stderr when read), are
// kept and written back unchanged.
class JsonFileDefaults final : public DefaultsStore {
public:
    // The largest suite file read, and written: settings and the day machine's
    // state take a few KiB, but a list kept there may take MiBs, and a file an
    // earlier version wrote indented five times as many.
    static constexpr qint64 maxFileBytes = SafeFiles::maxFileBytes;

    // Opens the suite file, creating its folder when missing. A file that exists
    // but is not a suite is copied aside ("<name>.broken.json") and the store
    // starts empty; the copy's path is in setAsidePath(). Returns nothing, with
    // a reason in `error`, when the folder cannot be made or written to, or the
    // file cannot be read, or is larger than `maxBytes` (it may well be a good
    // one: it is left as it is). `now` dates the copy when the plain name is
    // taken. A change that would make the file larger than `maxBytes` is not
    // kept (the earlier value stays), and is said on stderr: every file
    // written is read back whole.
    static std::unique_ptr<JsonFileDefaults> open(const QString &path, const QDateTime &now, QString *error = nullptr,
                                                  qint64 maxBytes = maxFileBytes);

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
    JsonFileDefaults(QString path, qint64 maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {}
    bool load(const QByteArray &bytes);
    QByteArray text() const;
    // False, writing nothing, when the file would be larger than is read.
    bool save();
    // Makes the change (`apply` answers whether it changed anything) and saves
    // it; a change that cannot be saved for its size is taken back and said.
    void change(const QString &key, const std::function<bool()> &apply);

    QString path_;
    qint64 maxBytes_;
    DefaultsMap values_;
    QJsonObject unknown_;     // entries with a tag this version does not know
    QJsonObject unknownTop_;  // keys beside "values" (no settings), kept as they are
    std::optional<QString> setAside_;
    bool readOnly_ = false;
    bool lastWriteOk_ = true;
};

// The file of a named suite: <user config folder>/Wrenfield/<suite>.json.
QString defaultsSuitePath(const QString &suite);
