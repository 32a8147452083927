#pragma once

#include "records/agent_state.h"
#include "engine/cal.h"
#include "engine/records.h"
#include "model/colors.h"
#include "model/day_editor.h"
#include "model/day_records.h"
#include "model/history_index.h"
#include "ports/ding_port.h"
#include "platform/core/clock.h"
#include "platform/defaults/bounded_read.h"
#include "platform/defaults/defaults_store.h"

#include <QObject>
#include <QSet>
#include <optional>

// The day model: the one observable object that holds the whole working day.
//
// It keeps the day machine's state (stage, timer, drawn activity, reel), the
// break history, work sessions, focus to-dos, morning ticks, household rooms,
// brief texts and the agent readouts; exposes the schedule settings kept in the
// defaults store; reads and writes the app folder's JSON files; and derives the
// day's figures. It has no timers and never moves the day by itself: the
// controller changes the stage, the timer and the reel and calls the saves.
//
// Observing: every published property has a setter that stores the value and,
// when it actually changed, emits its own `<name>Changed()` signal and then the
// object-wide `changed()`. Writing an equal value announces nothing. Plain
// properties notify nobody. Of the settings, only setWorkMode() and
// setSetupDone() emit `changed()` (after storing). `catalogChanged()` follows
// the activity catalog (see catalog()).
//
// Views hold it as `const Brain&` and write only through its DayEditor side;
// the controller holds it writable.
//
// Main thread only.
class Brain : public QObject, public DayEditor {
    Q_OBJECT

public:
    // The reel animation: start and end positions in tiles, start, duration (s).
    struct ReelAnim {
        double from = 0;
        double to = 0;
        QDateTime start;
        double dur = 0;
        bool operator==(const ReelAnim &) const = default;
    };
    struct EveNow {
        QString title, how;
        QDateTime end;
        bool operator==(const EveNow &) const = default;
    };
    struct EveNext {
        QString title;
        QDateTime at;
        bool operator==(const EveNext &) const = default;
    };
    // A room another household member is working on now.
    struct RoomLive {
        QString who, room;
        bool operator==(const RoomLive &) const = default;
    };
    // One household room's statistics; `attention` is computed once, when the
    // list is built, from the moment it was built for.
    struct RoomStat {
        QString id;
        QString title;
        qint64 times = 0;
        std::optional<double> avgMins, lastMins, firstMins;
        std::optional<qint64> mess;
        std::optional<QDateTime> lastDone;
        qint64 roughCount = 0;
        double attention = 0;
        // The urgency score at `now` (higher is more urgent).
        double attentionAt(const QDateTime &now) const;
    };
    // A category's standing today.
    struct Progress {
        qint64 done = 0;
        qint64 aim = 0;
        bool operator==(const Progress &) const = default;
    };
    // What catalog() found. `fallback` is true when "activities.json" could not
    // be used and the starter catalog stands in: a writer must not treat the
    // file as the user's catalog (writeCatalog() keeps a copy of it first).
    struct CatalogRead {
        Catalog catalog;
        bool fallback = false;
    };
    // What allowlist() found. `failed` is true when "allowlist.json" could not
    // be read; the built-in list stands in.
    struct AllowRead {
        QStringList ids;
        bool failed = false;
    };

    // `d`: the defaults store (prefs); `dir`: the app folder (made when missing);
    // `clock`: now; `ding`: the calendar bridge for cancelDing(); `unit`: seconds
    // per program minute (60, or 1 with "--fast"); `cal`: the user's calendar.
    // Loads the files and restores the machine state. Nothing is written on
    // destruction. All references must outlive the model.
    Brain(DefaultsStore &d, const QString &dir, const Clock &clock, DingPort &ding, double unit = 60.0,
          const Cal &cal = Cal::current(), QObject *parent = nullptr);
    ~Brain() override;

    DefaultsStore &d() const { return d_; }
    const QString &dir() const { return dir_; }
    double unit() const { return unit_; }
    const Cal &cal() const { return cal_; }
    QDateTime now() const { return clock_.now(); }

    // ---- published properties --------------------------------------------------
#define WF_PUBLISHED(Type, name, setter)         \
public:                                          \
    const Type &name() const { return name##_; } \
    void setter(const Type &v) {                 \
        if (sameValue(name##_, v)) return;       \
        name##_ = v;                             \
        emit name##Changed();                    \
        emit changed();                          \
    }                                            \
                                                 \
private:                                         \
    Type name##_

    WF_PUBLISHED(QList<DailyTodo>, todos, setTodos);
    WF_PUBLISHED(QList<WorkSession>, work, setWork);
    WF_PUBLISHED(Stage, stage, setStage) = Stage::workReady;
    WF_PUBLISHED(QDateTime, endAt, setEndAt);
    WF_PUBLISHED(double, remaining, setRemaining) = 0;
    WF_PUBLISHED(std::optional<Activity>, act, setAct);
    WF_PUBLISHED(qint64, rerolls, setRerolls) = 1;
    WF_PUBLISHED(bool, snoozed, setSnoozed) = false;
    WF_PUBLISHED(bool, spinning, setSpinning) = false;
    WF_PUBLISHED(QList<Activity>, reel, setReel);
    WF_PUBLISHED(double, reelPos, setReelPos) = 0;
    WF_PUBLISHED(QString, dingNote, setDingNote);
    WF_PUBLISHED(bool, anchored, setAnchored) = false;
    WF_PUBLISHED(std::optional<qint64>, activeBreakMin, setActiveBreakMin);
    WF_PUBLISHED(AgentRunwayState, agentState, setAgentState);
    WF_PUBLISHED(double, stareSeconds, setStareSeconds) = 0;
    WF_PUBLISHED(qint64, keystrokesPerMin, setKeystrokesPerMin) = 0;
    WF_PUBLISHED(std::optional<qint64>, microwaveWarningLeft, setMicrowaveWarningLeft);
    WF_PUBLISHED(QList<Activity>, injectedActivities, setInjectedActivities);
    WF_PUBLISHED(std::optional<EveNow>, eveNow, setEveNow);
    WF_PUBLISHED(std::optional<EveNext>, eveNext, setEveNext);
    WF_PUBLISHED(std::optional<MorningPeek>, peek, setPeek);
    WF_PUBLISHED(std::optional<QDateTime>, awayUntil, setAwayUntil);
    WF_PUBLISHED(QString, note, setNote);
    WF_PUBLISHED(std::optional<qint64>, mess, setMess);
    WF_PUBLISHED(std::optional<QString>, briefing, setBriefing);
    WF_PUBLISHED(std::optional<QString>, eveningBriefing, setEveningBriefing);
    WF_PUBLISHED(DayLock, dayOffReason, setDayOffReason) = DayLock::reset();
    WF_PUBLISHED(bool, briefRunning, setBriefRunning) = false;
    WF_PUBLISHED(std::optional<BriefStatus>, briefStatus, setBriefStatus);
    WF_PUBLISHED(QList<Done>, household, setHousehold);
    WF_PUBLISHED(QString, briefMsg, setBriefMsg);
    WF_PUBLISHED(QList<RoomLive>, houseLive, setHouseLive);
    WF_PUBLISHED(std::optional<QDateTime>, landedAt, setLandedAt);
    WF_PUBLISHED(bool, celebrating, setCelebrating) = false;
#undef WF_PUBLISHED

public:
    // The break history, oldest first as appended. Published like the others;
    // a change costs what changed (the day index and the file's pieces are
    // kept up to date from the first record that differs).
    const QList<Done> &history() const { return history_; }
    void setHistory(const QList<Done> &v);

    // Ticked morning-checklist positions. Every assignment (changed or not) also
    // stores today's ticks under "morningChecks", except during a preview.
    const QSet<int> &checks() const { return checks_; }
    void setChecks(const QSet<int> &v) override;

    // ---- plain properties (no notification) -----------------------------------
    const std::optional<ReelAnim> &reelAnim() const { return reelAnim_; }
    void setReelAnim(const std::optional<ReelAnim> &v) { reelAnim_ = v; }
    bool warned() const { return warned_; }
    void setWarned(bool v) { warned_ = v; }
    const std::optional<QString> &reminderID() const { return reminderID_; }
    void setReminderID(const std::optional<QString> &v) { reminderID_ = v; }
    // The keep-awake token held while a block or break is timed.
    const std::optional<quint64> &napGuard() const { return napGuard_; }
    void setNapGuard(const std::optional<quint64> &v) { napGuard_ = v; }
    bool lockOff() const { return lockOff_; }
    void setLockOff(bool v) { lockOff_ = v; }
    const std::optional<QDateTime> &eveUnlockedUntil() const { return eveUnlockedUntil_; }
    void setEveUnlockedUntil(const std::optional<QDateTime> &v) { eveUnlockedUntil_ = v; }

    // ---- settings in the defaults store ---------------------------------------
    // The values in effect. Timer settings are clamped (work and break 1…1440
    // program minutes, cap ≥ 1, workday end 0…24); the store keeps what was
    // written. A missing key or one of another type gives the default.
    qint64 workMin() const;   // "work", 5
    qint64 breakMin() const;  // "break", 25
    qint64 cap() const;       // "cap", 14
    qint64 workEnd() const;   // "workEnd", 17
    void setWorkMin(qint64 v);
    void setBreakMin(qint64 v);
    void setCap(qint64 v);
    void setWorkEnd(qint64 v);
    bool weekendsOff() const;  // "weekendsOff", true
    bool eveningLock() const;  // "eveningLock", true
    bool focusGuard() const;   // "focusGuard", false
    void setWeekendsOff(bool v);
    void setEveningLock(bool v);
    void setFocusGuard(bool v);
    // The stored text as it is (also one that names no mode), else "elastic".
    QString workMode() const;
    void setWorkMode(const QString &mode);  // emits changed()
    WorkMode workModeEnum() const;
    bool isElastic() const;
    // "setupDone" when stored as a Boolean, else whether "history.json" exists.
    bool setupDone() const;
    void setSetupDone(bool v);  // emits changed()
    // "morningDay" / "overrideDay" equal today's day key. Setting true stores
    // today's key, false removes the key.
    bool morningDone() const;
    void setMorningDone(bool v);
    bool overridden() const;
    void setOverridden(bool v);
    // The break's calendar event, when one was written; a change emits eventIDChanged().
    std::optional<QString> eventID() const;
    void setEventID(const std::optional<QString> &v);
    std::optional<QString> houseEventID() const;
    void setHouseEventID(const std::optional<QString> &v);

    double workLen() const;            // workMin × unit, seconds
    double breakLen() const;           // breakMin × unit, seconds
    qint64 effectiveBreakMin() const;  // activeBreakMin (1…1440), else breakMin
    double effectiveBreakLen() const;  // effectiveBreakMin × unit, seconds
    // {2…6} (Monday to Friday) with weekends off, else {1…7}; 1 = Sunday.
    QSet<int> workdays() const;
    // Why the workday is locked now; none when overridden today or lockOff.
    std::optional<DayLock> lock() const;
    // "yyyy-MM-dd" of the instant in the model's calendar.
    QString dayKey(const QDateTime &t) const;

    // ---- machine state ----------------------------------------------------------
    // Writes "stage", "endAt", "remaining", "act", "reminderID", "activeBreakMin",
    // and drops the "breakStartingAt" mark.
    void persist();
    // A break's start is being written: its history record goes first, the
    // machine state after. Marked before the record (as "breakStartingAt") so
    // that a start cut off between the two writes is known at the next launch;
    // persist() drops the mark.
    void markBreakStarting(const QDateTime &at);
    std::optional<QDateTime> breakStartingAt() const;

    // ---- files ------------------------------------------------------------------
    QString catalogURL() const;
    QString historyURL() const;
    QString workURL() const;
    QString todosURL() const;
    QString allowURL() const;

    // The activity catalog: cached by the file's modification date and size; a
    // missing file is first written with the starter catalog (atomically); an
    // unusable one gives the starter catalog and is copied aside (once per
    // version of the broken file: "activities.broken.json", then timestamped).
    // `catalogChanged()` is emitted (queued, after the current event) when a
    // read finds, or a write stores, a catalog other than the one last given.
    Catalog catalog() const;
    CatalogRead catalogRead() const;
    // Writes the catalog to "activities.json" atomically (indented, keys
    // sorted). An unusable file there is copied aside first; when that copy
    // fails nothing is written. Returns whether the catalog was written.
    // `why`, when given, receives the reason of a failure.
    bool writeCatalog(const Catalog &c, QString *why = nullptr) const;

    // Drops records older than 45 days and writes "history.json".
    void saveHistory();

    // One line for the user while some file of the program cannot be saved
    // (SaveReports::summary()), empty otherwise. `saveTroubleChanged()` (and
    // `changed()`) follow it.
    QString saveTrouble() const;

    // The focus guard's allow list: "allowlist.json", written with the built-in
    // list when missing. An unreadable file gives the built-in list (and
    // `failed`), and is left as it is.
    QStringList allowlist() const;
    AllowRead allowlistRead() const;
    static QStringList builtInAllowlist();

    // ---- work sessions and to-dos -------------------------------------------------
    void saveWork();  // drops sessions older than 60 days, writes "work.json"
    std::optional<qsizetype> openWork() const;
    QList<WorkSession> workToday() const;
    QString workSummary() const;
    static QString hm(qint64 minutes);

    void saveTodos();
    void addTodo(const QString &title, bool pinned) override;
    void toggleTodo(const QString &id) override;
    void togglePinTodo(const QString &id) override;
    void deleteTodo(const QString &id) override;
    void clearCompletedTodos() override;
    QList<DailyTodo> sortedTodos() const;
    std::optional<DailyTodo> topFocusTodo() const;

    // ---- morning ritual and briefs -------------------------------------------------
    // The catalog's checklist, or the built-in one when the catalog has none.
    QStringList checklist() const;
    QSet<int> savedChecks() const;
    qint64 checksLeft() const;
    void loadBriefing() override;
    void loadEvening() override;
    QString briefingURL() const;
    QString eveningURL() const;
    QString briefStyleURL() const;
    QString eveningStyleURL() const;
    QString briefJobURL() const;
    QString briefStatusURL() const;
    bool hasEveningBrief() const;
    std::optional<QString> briefStyle() const;
    void setBriefStyle(const std::optional<QString> &text);

    // ---- the day's figures ----------------------------------------------------------
    QList<Done> today() const;
    qint64 didCount() const;
    qint64 streak() const;
    qint64 breakMinutes() const;
    qint64 blocksToday() const;
    std::optional<Activity> findActivity(const QString &id) const;
    QList<RoomStat> houseStats() const;
    qint64 roomsNeedingYou() const;
    // Removes the break's watch reminder and ends its calendar event; clears
    // reminderID and "eventID". Does not persist.
    void cancelDing();

    // ---- the wheel and display helpers -----------------------------------------------
    double shownReel(const QDateTime &t) const;
    double reelSpeed(const QDateTime &t) const;
    Progress progress(const QString &category) const;
    Rgb tint(const QString &category) const;

signals:
    // Something observable changed (after the store).
    void changed();
    // The activity catalog changed (not announced by changed()).
    void catalogChanged();

    void todosChanged();
    void workChanged();
    void stageChanged();
    void endAtChanged();
    void remainingChanged();
    void actChanged();
    void rerollsChanged();
    void snoozedChanged();
    void spinningChanged();
    void reelChanged();
    void reelPosChanged();
    void dingNoteChanged();
    void anchoredChanged();
    void historyChanged();
    void activeBreakMinChanged();
    void agentStateChanged();
    void stareSecondsChanged();
    void keystrokesPerMinChanged();
    void microwaveWarningLeftChanged();
    void injectedActivitiesChanged();
    void eveNowChanged();
    void eveNextChanged();
    void checksChanged();
    void peekChanged();
    void awayUntilChanged();
    void noteChanged();
    void messChanged();
    void eventIDChanged();
    void briefingChanged();
    void eveningBriefingChanged();
    void dayOffReasonChanged();
    void briefRunningChanged();
    void briefStatusChanged();
    void householdChanged();
    void briefMsgChanged();
    void houseLiveChanged();
    void landedAtChanged();
    void celebratingChanged();
    void saveTroubleChanged();

private:
    // ---- DayEditor: the writes a view may make, through a DayEditor& only --------
    void pickActivity(const Activity &a) override;  // setAct(a), then setAnchored(false)
    void editNote(const QString &text) override { setNote(text); }
    void rateMess(const std::optional<qint64> &mess) override { setMess(mess); }

    template <class T>
    static bool sameValue(const T &a, const T &b) {
        return a == b;
    }
    static bool sameValue(const double &a, const double &b);
    static bool sameValue(const QDateTime &a, const QDateTime &b);

    void loadFiles();
    void restore();
    QString file(const QString &name) const;
    // Writes a list file; a file that failed to load is copied aside first.
    // Remembers the catalog given out; announces one that differs from the last.
    void noteCatalog(const Catalog &c) const;
    void writeListFile(const QString &name, const std::optional<QByteArray> &bytes, bool &unreadable);
    QDateTime startOfToday() const;
    // Each room's visits counted from the history and the household's records,
    // in the order of `roomActivities`, not yet scored.
    QList<RoomStat> roomVisits(const QList<const Activity *> &roomActivities) const;
    // Reads a brief text file (limited to FileLimits::briefBytes); a file over
    // the limit or not UTF-8 is copied aside and said once per version. With
    // `links` refused (the program's own brief files), a link there is said
    // and never read, nor is what it points to copied aside.
    std::optional<QString> readBrief(const QString &path, BoundedRead::Links links = BoundedRead::Links::follow) const;
    void loadBrief(bool evening);

    DefaultsStore &d_;
    QString dir_;
    const Clock &clock_;
    DingPort &ding_;
    double unit_;
    Cal cal_;

    QSet<int> checks_;
    std::optional<ReelAnim> reelAnim_;
    bool warned_ = false;
    std::optional<QString> reminderID_;
    std::optional<quint64> napGuard_;
    bool lockOff_ = false;
    std::optional<QDateTime> eveUnlockedUntil_;

    QList<Done> history_;
    HistoryIndex historyIndex_{cal_};
    // Counts the changes of what the room statistics are made of (the history
    // and the household's records), so they are counted once per change.
    quint64 roomInputs_ = 0;
    struct RoomMemo {
        quint64 inputs = 0;
        QStringList rooms;       // the room activities' ids and titles, in catalog order
        QList<RoomStat> stats;   // in catalog order, before scoring
    };
    mutable std::optional<RoomMemo> roomMemo_;
    int saveReportsListener_ = 0;

    // A file that exists but did not decode at start: set aside before the
    // first save replaces it.
    bool historyUnreadable_ = false;
    bool workUnreadable_ = false;
    bool todosUnreadable_ = false;

    // A file's modification time, size and inode; read without a local-time conversion
    // (the catalog is checked several times a second).
    struct FileStamp {
        qint64 modifiedNs = 0;
        qint64 size = -1;
        quint64 inode = 0;  // a file replaced whole is another file
        bool operator==(const FileStamp &) const = default;
        static std::optional<FileStamp> of(const QString &path);  // none: no such file
    };
    struct CatalogCache {
        FileStamp stamp;
        Catalog catalog;
    };
    mutable std::optional<CatalogCache> catalogCache_;
    // The last unusable catalog file met (so it is copied aside once, and not
    // re-read every second while it stays as it is).
    mutable std::optional<FileStamp> brokenCatalogStamp_;
    // The catalog last given out (by a read or a write).
    mutable std::optional<Catalog> lastCatalog_;
    // The brief file last loaded into `briefing` / `eveningBriefing`, and its
    // stamp then: an unchanged file is not read again.
    struct LoadedFile {
        QString path;
        std::optional<FileStamp> stamp;
        std::optional<QString> text;  // what the load set
    };
    std::optional<LoadedFile> loadedBrief_, loadedEvening_;
    // The last unusable brief file met, by path and stamp (said and copied once).
    mutable std::optional<LoadedFile> badBrief_;
    // The allow list as last read, by the file's stamp.
    struct AllowCache {
        FileStamp stamp;
        QStringList ids;
    };
    mutable std::optional<AllowCache> allowCache_;
};
