#pragma once

#include "brief/setup/imported.h"
#include "brief/setup/setup_apply.h"
#include "brief/setup/setup_parse.h"
#include "engine/records.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Brain;
class Clipboard;
class PlaceSearch;

// What the settings model uses besides the day model.
struct SettingsModelServices {
    Clipboard &clipboard;
    PlaceSearch &places;
    AISetup::ApplyTargets applyTargets;  // the import's login item and member name
    // The parser's place and UUIDs, asked at each paste (none: the place the
    // day model's time zone suggests and random UUIDs).
    std::function<AISetup::ParseServices()> parse;
    std::function<QString()> newUuid;  // none: a random UUID (text form)
};

// The one editable copy of the activity catalog behind the settings and
// first-run windows, with the windows' own state (selected activity and tab,
// the place field) and the paste-and-confirm setup import.
//
// Every assignment to `cat` writes the catalog file whole and then runs the
// `changed` callback. While the catalog file is unusable (the day model stands
// in with the starter catalog), loading writes nothing: the user's file stays
// until the first real edit, which sets it aside before writing.
//
// Each published field has its own `<name>Changed()` signal, emitted only when
// the value changed. Main thread only.
class SettingsModel final : public QObject {
    Q_OBJECT
public:
    SettingsModel(Brain &b, SettingsModelServices services, std::function<void()> changed, QObject *parent = nullptr);

    // One activity, read and written through the model: reads give the free
    // choice once the activity is gone, and writes to it are then dropped.
    struct ActivityAccess {
        std::function<Activity()> get;
        std::function<void(const Activity &)> set;
    };

    const Catalog &cat() const { return cat_; }
    void setCat(const Catalog &c);  // always saves, also when equal
    const std::optional<QString> &sel() const { return sel_; }
    void setSel(const std::optional<QString> &id);
    const QString &place() const { return place_; }
    void setPlace(const QString &p);
    int tab() const { return tab_; }
    void setTab(int t);
    const QString &importMsg() const { return importMsg_; }
    void setImportMsg(const QString &m);
    const std::optional<AISetup::Imported> &pending() const { return pending_; }
    // Why the last catalog write failed; empty after a good one.
    const QString &saveError() const { return saveError_; }
    // Reloads when the catalog file is not as this model last read or wrote it
    // (edited elsewhere); a file gone meanwhile gets this model's copy back.
    void reloadIfChangedOnDisk();

    // Writes `cat` to the catalog file, then runs `changed`.
    void save();
    // `cat` from the catalog file (saved unless the file is unusable).
    void reload();
    // Reads the clipboard and parses it into `pending`, setting `importMsg`.
    void previewPaste();
    // Applies `pending`, reloads, says so and looks the import's place up.
    void confirmImport();
    // Looks `place` up; `done` gets nothing on success, else the failure text.
    void findPlace(std::function<void(std::optional<QString>)> done);

    std::optional<ActivityAccess> binding(const QString &id);
    QStringList categoryNames() const;
    void add();
    void remove(const QString &id);

    static QString notFoundMessage();
    static QString emptyClipboardMessage();

signals:
    void catChanged();
    void selChanged();
    void placeChanged();
    void tabChanged();
    void importMsgChanged();
    void pendingChanged();
    void saveErrorChanged();

private:
    void setPending(std::optional<AISetup::Imported> p);
    void setSaveError(const QString &e);
    void runChanged();
    AISetup::ParseServices defaultParseServices() const;

    Brain &b_;
    SettingsModelServices services_;
    std::function<void()> changed_;
    Catalog cat_;
    bool catIsStandIn_ = false;  // `cat_` is the starter copy standing in for an unusable file
    std::optional<QString> sel_;
    QString place_;
    int tab_ = 0;
    QString importMsg_;
    std::optional<AISetup::Imported> pending_;
    QString saveError_;
    // The catalog file's modification time and size at this model's last read or write.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp &) const = default;
    };
    FileStamp fileStamp() const;
    FileStamp lastStamp_;
};
