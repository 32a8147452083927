#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The records the calendar store hands out. They are plain values: a caller
// changes a copy and saves it back through CalStore.

enum class CalEntity { Events, Reminders };

// A root folder of the store: one account.
struct CalSource {
    QString id;           // the root folder's absolute path
    QString title;        // the root folder's name
    bool synced = false;  // a sync tool keeps it in step with a server
};

enum class CalType { Local, Synced, Subscription };

// A collection: one sub-folder of a root.
struct CalCollection {
    QString id;                   // the collection folder's absolute path
    QString title;                // "displayname", else the folder name
    std::optional<QColor> color;  // "color"
    QString sourceId;
    CalType type = CalType::Local;
    bool readOnly = false;
    bool events = true;     // may hold events
    bool reminders = true;  // may hold reminders
};

// Availability values as calendar servers and clients number them.
enum class Availability { NotSupported = -1, Busy = 0, Free = 1, Tentative = 2, Unavailable = 3 };

// Participation status of an attendee (PARTSTAT).
enum class PartStatus {
    Unknown = 0,
    Pending = 1,
    Accepted = 2,
    Declined = 3,
    Tentative = 4,
    Delegated = 5,
    Completed = 6,
    InProcess = 7
};

struct Participant {
    QString email;  // without "mailto:"
    QString name;   // CN
    PartStatus status = PartStatus::Unknown;
    bool isCurrentUser = false;  // the address is one of the user's own
};

struct CalEvent {
    QString id;  // empty for a new event; the item's file path once saved
    QString calendarId;
    QString title;
    QString notes;
    QString url;
    QDateTime start, end;  // UTC; an all-day event runs from local midnight to local midnight
    bool allDay = false;
    Availability availability = Availability::Busy;
    QList<Participant> attendees;
    std::optional<Participant> organizer;
    std::optional<int> alarmOffset;  // seconds relative to the start (0 = at the start)
    bool recurring = false;          // an occurrence of a repeating event (read only)
};
// Its members hold no pointer into themselves: a list of many grows by moving
// their bytes, not each member (a day's list gathered on the UI thread grows
// to tens of thousands).
Q_DECLARE_TYPEINFO(Participant, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(CalEvent, Q_RELOCATABLE_TYPE);

struct CalReminder {
    QString id;  // empty for a new reminder
    QString calendarId;
    QString title;
    std::optional<QDateTime> due;      // UTC, whole seconds
    std::optional<QDateTime> alarmAt;  // absolute alarm time, UTC
    bool completed = false;
};

enum class CalItemKind { None, Event, Reminder };
