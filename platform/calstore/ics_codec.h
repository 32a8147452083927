#pragma once

#include "platform/calstore/cal_records.h"
#include "platform/calstore/ics_zones.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <limits>
#include <map>
#include <memory>

struct icalcomponent_impl;

// What one repeating event needs to be expanded: its parsed calendar kept
// alive (time-zone definitions live in it), the rules and the exceptions.
struct IcsRecurrence {
    std::shared_ptr<icalcomponent_impl> root;
    icalcomponent_impl *master = nullptr;
    qint64 durationMs = 0;
    QSet<qint64> exdates;                  // recurrence ids (UTC ms) left out
    QList<qint64> rdates;                  // extra starts (UTC ms)
    std::map<qint64, CalEvent> overrides;  // by recurrence id (UTC ms)
    // Of each of its rules, in order: the most times one step of libical's walk
    // of it may look at (IcsRules::stepTimes), which the step budgets are charged.
    QList<qint64> stepTimes;
    // No occurrence starts before firstMs or ends after lastEndMs (UTC ms):
    // a query outside them needn't walk the rules.
    qint64 firstMs = 0;
    qint64 lastEndMs = std::numeric_limits<qint64>::max();
};

// One .ics file, parsed: one event (with its overrides) or one to-do.
struct IcsItem {
    CalItemKind kind = CalItemKind::None;
    bool lineTooLong = false;  // left unread: a content line passes IcsLines::kMaxLineBytes
    QList<IcsZones::Replaced> replacedZones;  // the file's own zone definitions read as UTC
    // What reading the file cost beyond its bytes, in rule steps: the onsets of
    // its own zones, the steps walked to find where counted rules end, and the
    // times the costliest step of each of its rules may look at on days without
    // an occurrence (which each expansion of it may pay).
    qint64 work = 0;
    // The times a day of the densest rule read as its first occurrence
    // (it repeats more often than IcsRules::kMaxTimesADay); 0 when none was.
    qint64 denseRule = 0;
    // The times a day of a rule read as its first occurrence because it falls
    // on days too far apart for them: one step of its walk could look at more
    // than IcsRules::kMaxStepTimes times (or it falls on no day); 0 when none was.
    qint64 rareRule = 0;
    CalEvent event;            // the master event (id and calendar left empty)
    CalReminder todo;
    std::shared_ptr<const IcsRecurrence> recurrence;  // null unless the event repeats
};

// Limits on expanding repeating events, shared by all rules of one query.
struct ExpandBudget {
    int occurrencesLeft = 2000;  // occurrences handed out
    // Rule iterations, each charged what it cost: one, and more for a step
    // that walked through the times of days without an occurrence.
    int stepsLeft = 100000;
    // Set when an occurrence in the window was left out for the occurrences,
    // or the steps ran out before a walk reached the window's end.
    bool cutShort = false;
};

namespace Ics {
// Parses a file's text. `ownAddresses` are the user's e-mail addresses
// (lower case) that mark attendees and organizers as the current user.
IcsItem parse(const QByteArray &text, const QStringList &ownAddresses);

// A new calendar file holding just this event or to-do.
QByteArray newEvent(const CalEvent &e, const QString &uid);
QByteArray newTodo(const CalReminder &r, const QString &uid);

// Rewrites the master event or to-do of an existing file with the record's
// fields, keeping every property and component the record doesn't cover.
// Gives an empty array when the text holds no such item.
QByteArray updateEvent(const QByteArray &text, const CalEvent &e);
QByteArray updateTodo(const QByteArray &text, const CalReminder &r);

// Occurrences of a repeating event that overlap [fromMs, toMs), overrides applied.
QList<CalEvent> expand(const CalEvent &master, const IcsRecurrence &rec, qint64 fromMs, qint64 toMs,
                       ExpandBudget &budget);
}  // namespace Ics
