#pragma once

#include "platform/defaults/defaults_store.h"
#include "platform/defaults/safe_files.h"

#include "platform/stores/off_thread_save.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

// A defaults suite kept as one JSON file. A change is seen at once by every
// read (the store answers from memory); the changes of one turn of the event
// loop are saved together, in one atomic write made off the main thread from
// a copy of the values taken at the turn's end (the values are implicitly
// shared: the copy costs the main thread next to nothing however large they
// are). One save runs at a time; what changes meanwhile is saved next, so a
// save never overwrites a newer one, and a crash leaves the file as the last
// save or the one before it left it. Without an event loop (no application),
// changes are saved by flush() or when the store goes.
// Each value is stored with its type tag, so a Boolean stays a Boolean and an
// integer stays an integer across a restart. The file is written for hand
// edits, one setting a line, each value as compact JSON (a long list takes one
// line, no more than its text):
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
    // taken. The changes of a save that would make the file larger than
    // `maxBytes` are not kept (the earlier values come back, unless changed
    // again since), and this is said on stderr: every file written is read
    // back whole. A save that fails is said (SaveReports), and tried again as
    // it says.
    static std::unique_ptr<JsonFileDefaults> open(const QString &path, const QDateTime &now, QString *error = nullptr,
                                                  qint64 maxBytes = maxFileBytes);

    // Reads a suite file without creating anything (for taking over values from
    // an older suite). Nothing when the file is missing or unreadable.
    static std::unique_ptr<JsonFileDefaults> readExisting(const QString &path);

    // Saves what is not saved yet (never waiting for a save under way), and
    // waits until no save is under way or the deadline passed; what came of
    // each save is handled here. False when it passed first: the file then
    // holds what an earlier save wrote, and the save still under way ends
    // when it does, or with the program. For a program that quits, and tests.
    bool flush(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // How long a quit waits for the settings to be saved.
    static constexpr int quitWaitMs = 5000;
    // The last save of a program that quits: flush() up to quitWaitMs, after
    // which no save is tried again; the outcome is said on stderr only.
    void flushAtQuit();

    QString path() const { return path_; }
    std::optional<QString> setAsidePath() const { return setAside_; }
    // False after a save that failed; the values stay in memory.
    bool lastWriteOk() const { return lastWriteOk_; }

    std::optional<DefaultsValue> value(const QString &key) const override;
    void setValue(const QString &key, const DefaultsValue &v) override;
    void remove(const QString &key) override;
    QStringList keys() const override;

    // flushAtQuit(), unless it ran out of time before.
    ~JsonFileDefaults() override;

private:
    // The entries of the file: its values, and those it does not understand.
    struct Entries {
        DefaultsMap values;
        QJsonObject unknown;
    };
    // A save under way: what it saves, and the keys changed since the one before.
    struct Saving {
        Entries entries;
        QSet<QString> changed;
    };

    JsonFileDefaults(QString path, qint64 maxBytes);
    bool load(const QByteArray &bytes);
    // Makes the change (`apply` answers whether it changed anything); it is
    // saved at the end of the turn.
    void change(const QString &key, const std::function<bool()> &apply);
    void saveAtTurnEnd();
    // Starts a save of what changed, unless one is under way.
    void save();
    void saved(const Saving &saving, const OffThreadSave::Outcome &outcome);
    // Takes back the changes of a save that would be too large; returns the keys taken back.
    QStringList takeBack(const Saving &saving);

    QString path_;
    qint64 maxBytes_;
    Entries entries_;
    QJsonObject unknownTop_;  // keys beside "values" (no settings), kept as they are
    Entries fitting_;         // as last found to fit in the file (at first: as read)
    QSet<QString> changed_;   // keys changed since the last save began
    bool unsaved_ = false;    // something waits to be saved (a change, or a save to try again)
    bool turnEndAsked_ = false;
    bool closing_ = false;
    std::optional<QString> setAside_;
    bool readOnly_ = false;
    bool lastWriteOk_ = true;
    OffThreadSave saves_;
    bool waitedOut_ = false;  // a flush passed its deadline
    std::unique_ptr<QObject> context_;  // the turn's end comes through it
    std::shared_ptr<const char> life_ = std::make_shared<const char>();  // a retry of a failed save goes with it
};

// The file of a named suite: <user config folder>/Wrenfield/<suite>.json.
QString defaultsSuitePath(const QString &suite);
