#pragma once
// The value records of the activity catalog and the break history.
//
// Plain structs, copied on assignment. Optional fields are std::optional; an
// absent optional is distinct from an empty string or an empty list. Instants
// are QDateTime in UTC. Integers are 64-bit (qint64).
//
// Equality compares every field in declaration order (numbers by value, so
// 0.0 == -0.0; dates by instant; an absent list differs from an empty one).
// qHash feeds the same fields in the same order (an optional as a presence
// flag and its value, a list as its count and elements, -0.0 as 0.0), so equal
// records hash alike.
//
// JSON coding lives in engine/records_json.h.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// One offline break activity of the catalog. Identified by `id`.
struct Activity {
    QString id;                           // unique key; history records and chain links refer to it
    QString emoji;                        // one emoji, possibly several code points
    QString name;                         // short display name
    QString category;                     // key into Catalog::categories; "home" marks chores
    QString how;                          // one or two sentences: what to do
    qint64 maxPerDay = 1;                 // most records of this activity on one day
    std::optional<qint64> minGap;         // minutes after today's last own record
    double from = 8.0;                    // earliest clock hour it may start (12.5 = 12:30)
    double to = 22.0;                     // clock hour before which it must start
    double weight = 3.0;                  // base weight in the random pick
    std::optional<QStringList> groups;    // group rule names; "clean" makes it a household room
    std::optional<QString> anchor;        // "first", "sun" or a span "H:MM-H:MM"
    std::optional<QString> soft;          // "sunset" or a span "H:MM-H:MM"
    std::optional<QString> next;          // id of the activity this one follows (chain link)
    std::optional<bool> daylight;         // only while the sun is up over the horizon
    std::optional<bool> notFirst;         // never as the day's first break
    std::optional<bool> seated;           // done seated
    std::optional<qint64> weeklyMax;      // most records in the weekly window
    std::optional<QList<qint64>> months;  // allowed months, 1 = January … 12 = December
    std::optional<bool> endsDay;          // closes the day (paired with afterDay)
    std::optional<bool> afterDay;         // only after a day-closing activity
    std::optional<QList<qint64>> days;    // allowed weekdays, 1 = Sunday … 7 = Saturday
    std::optional<bool> off;              // switched off by the user: never drawn

    // The emoji, one blank, then the name.
    QString title() const;
    // True when `category` is exactly "home" or the activity is a room (Engine::isRoom).
    bool isChore() const;

    bool operator==(const Activity &) const = default;
};

// A daily rule shared by all activities that list one group name.
struct GroupRule {
    qint64 cap = 0;             // most records per day among the group's activities
    std::optional<qint64> gap;  // minutes between two records of the group
    bool operator==(const GroupRule &) const = default;
};

// The daily rule of one category.
struct CategoryRule {
    qint64 target = 0;  // aim of records per day (pacing through the day)
    qint64 cap = 0;     // most records of the category per day
    bool operator==(const CategoryRule &) const = default;
};

// The whole activity catalog: the content of "activities.json".
struct Catalog {
    double latitude = 40.0;                  // degrees north
    double longitude = -100.0;               // degrees east (west negative)
    std::optional<QList<double>> horizon;    // altitudes (degrees) evenly over the compass from north clockwise
    double dayStart = 8.0;                   // clock hour the active day starts
    double dayEnd = 22.0;                    // clock hour the active day ends
    QMap<QString, GroupRule> groups;         // group rules by group name
    QMap<QString, CategoryRule> categories;  // category rules by category key
    QList<Activity> activities;              // catalog order = the draw's pool order
    std::optional<QStringList> checklist;    // morning checklist; absent = Engine::morningChecklist()

    // Convenience for tests and editors (compares every field).
    bool operator==(const Catalog &) const = default;
};

// One history record: a break started (and maybe finished), a break marked as not
// needed ("already done"), or another household member's room event.
struct Done {
    QString id;                     // the activity's id
    QString category;               // the activity's category at the time
    QDateTime at;                   // UTC instant the break started / event happened
    std::optional<bool> completed;  // true done, false not done, absent not finished yet
    std::optional<QString> note;    // user's note, or a marker (see Done::Note*)
    std::optional<bool> skipped;    // true: no break, does not count as a block
    std::optional<double> mins;     // minutes actually spent
    std::optional<qint64> mess;     // room mess: 1 spotless, 2 normal, 3 rough

    bool operator==(const Done &) const = default;

    // Note markers with a fixed meaning.
    static inline const QString NoteAlreadyDone = QStringLiteral("already done");
    static inline const QString NoteLive = QStringLiteral("live");            // never stored in history.json
    static inline const QString NoteHousehold = QStringLiteral("household");  // never stored in history.json
};

// The result of one draw.
struct Draw {
    Activity pick;          // the chosen activity
    QList<Activity> pool;   // the eligible activities the pick was made from (the wheel shows them)
    bool anchored = false;  // a next-chain or an anchor forced the pick
};

// Why the workday is locked.
struct DayLock {
    enum class Kind { Capacity, Reset, Evening };
    Kind kind = Kind::Reset;
    qint64 count = 0;  // today's blocks; meaningful for Capacity only

    static DayLock capacity(qint64 n) { return {Kind::Capacity, n}; }
    static DayLock reset() { return {Kind::Reset, 0}; }
    static DayLock evening() { return {Kind::Evening, 0}; }

    bool isCapacity() const { return kind == Kind::Capacity; }
    bool isReset() const { return kind == Kind::Reset; }
    bool isEvening() const { return kind == Kind::Evening; }

    // Same case and, for Capacity, the same count.
    bool operator==(const DayLock &o) const { return kind == o.kind && (kind != Kind::Capacity || count == o.count); }
};

namespace Engine {
// True when one of the activity's groups is exactly "clean"; no groups: no room.
bool isRoom(const Activity &a);
}  // namespace Engine

size_t qHash(const Activity &a, size_t seed = 0);
size_t qHash(const GroupRule &r, size_t seed = 0);
size_t qHash(const CategoryRule &r, size_t seed = 0);
size_t qHash(const Done &d, size_t seed = 0);
