#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The small records the day model keeps besides the catalog and the history,
// and the JSON form of "work.json", "todos.json" and "brief-status.json".
//
// JSON rules: a record is an object whose member names are the field names;
// required members are always written, an absent optional is left out (a null
// reads as absent); dates are "yyyy-MM-ddTHH:mm:ssZ" in UTC, whole seconds
// (a fraction or a numeric offset is accepted on reading); unknown members are
// ignored. A file decodes whole or not at all.

// One block of work at the computer.
struct WorkSession {
    QDateTime start;
    std::optional<QDateTime> end;  // absent while the block is open
    double planned = 0;            // program minutes planned when it opened
    qint64 pauses = 0;
    std::optional<QString> eventID;  // the calendar event mirroring it

    // Real minutes it has lasted: (end, or `now` while open) - start, / 60.
    // No clamp: an end before the start gives a negative value.
    double mins(const QDateTime &now) const;
    // mins - planned, or 0 when that is negative.
    double over(const QDateTime &now) const;
    bool operator==(const WorkSession &) const = default;
};

// One focus to-do of today. Equal when all six fields are equal.
struct DailyTodo {
    QString id = newTodoId();
    QString title;
    bool isDone = false;
    bool isPinned = false;
    QDateTime createdAt;  // set by whoever adds the to-do, from its clock
    std::optional<QDateTime> completedAt;

    // A random UUID, lower case, 36 characters with hyphens.
    static QString newTodoId();
    bool operator==(const DailyTodo &) const = default;
};

// The outcome of the latest run of the user's brief script.
struct BriefStatus {
    QString state;  // "running", "ok" or "failed"
    QString kind;   // "morning" or "evening"
    QDateTime started;
    std::optional<QDateTime> finished;
    QString detail;
    QString brief;
    QString log = QStringLiteral("brief.log");

    // The detail of a run cut short by a quit.
    static QString quitDetail() { return QStringLiteral("stopped because Wrenfield quit"); }
    // The detail of a run the program's end cut short otherwise (a crash, a kill): still "running" at the next start.
    static QString endedDetail() { return QStringLiteral("Wrenfield ended while the brief was being written"); }

    bool operator==(const BriefStatus &) const = default;
};

// The day machine's states, stored by name.
enum class Stage { workReady, working, workPaused, choosing, onBreak, breakDone, morning, dayOff, evening };

std::optional<Stage> stageFromRaw(const QString &raw);  // exact, case-sensitive
QString rawValue(Stage s);
size_t qHash(Stage s, size_t seed = 0);

// Why the morning screen shows outside the morning stage. Never stored.
enum class MorningPeek { review, preview };

// ---- JSON ----------------------------------------------------------------------

std::optional<QList<WorkSession>> decodeWorkSessions(const QByteArray &json);
// Compact. Nothing when a planned length is not a finite number.
std::optional<QByteArray> encodeWorkSessions(const QList<WorkSession> &sessions);

std::optional<QList<DailyTodo>> decodeTodos(const QByteArray &json);
std::optional<QByteArray> encodeTodos(const QList<DailyTodo> &todos);

std::optional<BriefStatus> decodeBriefStatus(const QByteArray &json);
// Indented, members sorted by name (the brief writer's form).
std::optional<QByteArray> encodeBriefStatus(const BriefStatus &status);
