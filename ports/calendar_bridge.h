#pragma once

#include "engine/records.h"
#include "ports/ding_port.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A calendar event under way or ahead, as far as the controller needs it.
struct Meeting {
    QDateTime start;
    QDateTime end;
    std::optional<QString> title;
};

// One event of a day as the brief card, the morning screen and the context
// file list it. Every field is plain text.
struct DayEvent {
    QString title;
    QString calendar;  // the calendar's name: its title, told apart from another of that title
    QString mine;      // "work/mine" or "family/other"
    QString when;      // "all day", or the start and end short times joined by an en dash
    bool operator==(const DayEvent &) const = default;
    // The four fields by their names, as the brief card takes them.
    QHash<QString, QString> fields() const {
        return {{QStringLiteral("title"), title},
                {QStringLiteral("calendar"), calendar},
                {QStringLiteral("mine"), mine},
                {QStringLiteral("when"), when}};
    }
};

// The fields of the first `most` of `events`, as a card takes them.
inline QList<QHash<QString, QString>> eventRows(const QList<DayEvent> &events, qsizetype most) {
    QList<QHash<QString, QString>> rows;
    for (qsizetype i = 0; i < qMin(most, events.size()); ++i) rows << events[i].fields();
    return rows;
}

// What a day's list lacks of one calendar: the events it could not list
// (past the calendar's share of the list: the list's bound is shared between
// the calendars), and what the calendar itself could not read or expand of
// the day. Counts of events, not of their occurrences, except where said.
struct LeftOutEvents {
    QString id;           // the calendar's
    QString calendar;     // its name
    int listed = 0;       // its events in the list
    int events = 0;       // its events none of whose occurrences are listed, past its share
    int occurrences = 0;  // further occurrences of its listed events, past its share
    int unread = 0;       // its events of the day not read: its folder holds more than it may, these start last
    int unexpanded = 0;   // its repeating events whose occurrences that day may not all be there
    int unlooked = 0;     // files of its folder not read at all (when they fall is not known)
    bool operator==(const LeftOutEvents &) const = default;
};

// What a day's list lacks of one calendar, in words (no calendar or day named).
inline QString lostText(const LeftOutEvents &e) {
    auto count = [](int n, const char *one, const char *many) {
        return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
    };
    QStringList parts;
    if (e.unread)
        parts << count(e.unread, "event", "events") +
                     QStringLiteral(" not read (its folder holds more events of the present and to come than it "
                                    "may: these start last)");
    if (e.unexpanded)
        parts << count(e.unexpanded, "repeating event", "repeating events") +
                     QStringLiteral(" not wholly read (more occurrences than it may hold)");
    if (e.events)
        parts << count(e.events, "event", "events") +
                     QStringLiteral(" past its share of a day's list (%1 listed)").arg(e.listed);
    if (e.occurrences)
        parts << count(e.occurrences, "more occurrence", "more occurrences") +
                     QStringLiteral(" of its listed events past its share");
    if (e.unlooked)
        parts << count(e.unlooked, "file", "files") +
                     QStringLiteral(" of its folder not read at all (more than a folder may have)");
    return parts.join(QStringLiteral(", "));
}

// A day's events as listed, and what of them was left out.
struct DayList {
    QList<DayEvent> events;
    QList<LeftOutEvents> leftOut;
};

// What a day's list lacks, calendar by calendar, as the screens that list
// the day say it; empty when it lacks nothing.
inline QString dayLacksText(const QList<LeftOutEvents> &leftOut) {
    QStringList parts;
    for (const LeftOutEvents &e : leftOut) parts << QStringLiteral("calendar \"%1\": %2").arg(e.calendar, lostText(e));
    if (parts.isEmpty()) return {};
    return QStringLiteral("Not all of the day is listed. Of ") + parts.join(QStringLiteral("; of ")) + u'.';
}

// One of the user's event calendars as the status menu lists it.
struct CalendarChoice {
    QString id;
    QString title;         // its name, as DayEvent::calendar has it
    QString folder;        // the name of its account's folder; empty when it has none
    bool meeting = false;  // its meetings end breaks early
    bool operator==(const CalendarChoice &) const = default;
};

// Another household member working on a room right now.
struct HouseholdLive {
    QString who;
    QString room;
};

// Other members' room events mapped onto the catalog's rooms, and the rooms
// being worked on now. Never written to the history file.
struct HouseholdView {
    QList<Done> entries;
    QList<HouseholdLive> live;
};

// The calendar and reminder bridge: meetings, the app's own work and break
// events, the watch reminders and the shared household calendar. Every call
// runs on the main thread; answers that come later arrive on the main thread.
// Without calendar access, reads return nothing and new events are not made.
// The day model reaches the two calls it needs (cancel, endEvent) through
// DingPort, so one bridge object serves both.
class CalendarBridge : public DingPort {
public:
    // --- access ---
    // Full access to calendar events was granted.
    virtual bool calendarGranted() const = 0;
    // The access question has been answered (or will never be asked).
    virtual bool accessAsked() const = 0;
    // Sandbox start: count access as asked without asking; it stays not granted.
    virtual void markAccessAsked() = 0;
    // Asks for reminder access, then for calendar-event access; on the second
    // answer records granted/asked and then runs `answered`, on the main thread.
    virtual void requestAccess(std::function<void()> answered) = 0;
    // Asks for calendar-event access alone; on the answer records granted/asked
    // and then runs `answered`, on the main thread.
    virtual void requestEventAccess(std::function<void()> answered) = 0;

    // --- meeting calendars ---
    // The user's event calendars (not the program's own), by title, each with
    // whether its meetings end breaks early; empty without calendar access.
    virtual QList<CalendarChoice> calendarChoices() = 0;
    // Stores the user's choice for one calendar: its meetings end breaks early or not.
    virtual void setMeetingCalendar(const QString &calendarId, bool on) = 0;

    // --- meetings ---
    // Both answered from what was last listed off the main thread, never
    // waiting on the calendar.
    // The meeting under way now (started by now + 60 s, not ended), the one ending last; or none.
    virtual std::optional<Meeting> meetingNow() = 0;
    // The earliest meeting starting between now - 60 s and `before`; or none.
    virtual std::optional<Meeting> nextMeeting(const QDateTime &before) = 0;
    // Whether the meetings are known: not from an access granted until they
    // are first listed (the first moments of a start); without access, known
    // (there are none).
    virtual bool meetingsKnown() const { return true; }
    // The events of the day `dayOffset` days from today (24 hours from its
    // start) in every calendar but the app's own, by start, listed off the
    // main thread: `listed` runs later on the main thread (at once when there
    // is nothing to list: no access, no calendar), with what the list lacks
    // of each calendar.
    using DayListed = std::function<void(const DayList &)>;
    virtual void listDay(int dayOffset, DayListed listed) = 0;
    // For a reader that asks once (the brief's context): `read` runs once the
    // user's calendars are read for the `days` days from today's start (what
    // the store still reads or expands of them: a crowded folder, a repeating
    // event a sync tool rewrote a moment ago), at once when they are, else later
    // on the main thread; or after `waitMs`, with the names of the calendars
    // not read by then. Asked while calendar access is asked and not answered
    // (the first seconds of a start), the answer is waited for within the same
    // `waitMs`; past it, the calendars not read are those there are. Without
    // access (refused, or never asked) there is nothing to read or wait for.
    // listDay() then lists what is read.
    using DaysRead = std::function<void(const QStringList &unreadTitles)>;
    virtual void whenDaysRead(int days, int waitMs, DaysRead read) {
        (void)days, (void)waitMs;
        if (read) read({});
    }

    // --- work-session events ---
    // Saves a free event in the app's work calendar; its identifier, or none.
    virtual std::optional<QString> workEvent(const QString &title, const QDateTime &from, const QDateTime &to) = 0;
    // When `id` names an event: sets the given title and notes and the end to the
    // later of `end` and its start + 60 s. Nothing without an id or an event.
    virtual void updateEvent(const std::optional<QString> &id, const std::optional<QString> &title,
                             const std::optional<QString> &notes, const QDateTime &end) = 0;

    // --- break events ---
    // Saves a busy event in the app's break calendar; its identifier, or none.
    virtual std::optional<QString> breakEvent(const QString &title, const QString &notes, const QDateTime &from,
                                              const QDateTime &to) = 0;
    // Moves that event's end; failures are ignored.
    virtual void moveEventEnd(const QString &id, const QDateTime &to) = 0;
    // endEvent(id) (from DingPort): when the event's end is still ahead, ends it
    // at the later of now and its start + 60 s.

    // --- reminders ---
    // (reminder identifier or none, one status line: the watch time or a "⚠️" warning)
    using Scheduled = std::function<void(std::optional<QString> reminderId, QString statusLine)>;
    // Saves a reminder with an alarm at `at`; calls `done` exactly once, later, on the main thread.
    virtual void schedule(const QDateTime &at, const QString &title, Scheduled done) = 0;
    // cancel(id) (from DingPort): removes that reminder; none, a missing item or
    // a non-reminder does nothing.
    // Removes the calendar events of an earlier evening plan (the plan is always empty now).
    virtual void clearTonight() = 0;

    // --- household ---
    // For a room activity with a household calendar: a free claim event from now to
    // the later of `until` and now + 60 s; its identifier, or none.
    virtual std::optional<QString> claimRoom(const Activity &activity, const QDateTime &until, const QString &state,
                                             std::optional<qint64> mess) = 0;
    // Rewrites that claim as done or skipped and ends it when still running.
    virtual void settleRoom(const std::optional<QString> &claimId, const Activity &activity, bool didIt,
                            std::optional<qint64> mess) = 0;
    // Other members' room events of the last 8 days and next 3 hours, and the live rooms.
    virtual HouseholdView household(const Catalog &catalog) = 0;
};
