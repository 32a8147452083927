#pragma once

#include "platform/calstore/cal_records.h"

#include <QStringList>
#include <functional>

// The calendar and reminder store: accounts (sources), collections of events
// and reminders, and their items. One object per process; main thread only.
class CalStore {
public:
    virtual ~CalStore() = default;

    // Answers later, from the event loop, never inside the call.
    virtual void requestAccess(CalEntity entity, std::function<void(bool granted)> done) = 0;

    virtual QList<CalSource> sources() = 0;
    // The account a new collection goes to when no synced account is chosen.
    virtual std::optional<CalSource> defaultSource() = 0;
    // Collections that may hold items of the entity, in the store's order.
    virtual QList<CalCollection> calendars(CalEntity entity) = 0;
    virtual std::optional<CalCollection> calendar(const QString &id) = 0;
    // Where reminders go when the program's own list can't be made: the first
    // writable collection (accounts in the store's order) that holds to-dos.
    virtual std::optional<CalCollection> defaultReminderList() = 0;
    virtual std::optional<CalCollection> createCalendar(CalEntity entity, const QString &title,
                                                        std::optional<QColor> color, const QString &sourceId,
                                                        QString *error = nullptr) = 0;

    // Events overlapping [from, to) in the given collections, repeating events
    // expanded into occurrences, sorted by start. Only those `keep` accepts (all
    // without it) count towards the bounded number one query hands out, so events
    // the caller doesn't want can't crowd out those it does.
    using EventFilter = std::function<bool(const CalEvent &)>;
    virtual QList<CalEvent> events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds,
                                   const EventFilter &keep = {}) = 0;
    // For a reader that asks once (the brief's context): `done` is called once
    // the collections are read and their occurrences over [from, to) expanded,
    // at once when they are, else later from the event loop, or once `waitMs`
    // have passed, with the collections not read (or expanded) by then; events()
    // then answers with what is read. Never waits on this thread.
    using Unread = std::function<void(const QStringList &calendarIds)>;
    virtual void whenRead(const QDateTime & /*from*/, const QDateTime & /*to*/, const QStringList & /*calendarIds*/,
                          int /*waitMs*/, Unread done) {
        if (done) done({});
    }

    virtual CalItemKind itemKind(const QString &id) = 0;
    virtual std::optional<CalEvent> event(const QString &id) = 0;
    virtual std::optional<CalReminder> reminder(const QString &id) = 0;
    // Every reminder of one list.
    virtual QList<CalReminder> reminders(const QString &calendarId) = 0;

    // A new item (empty id) gets its id set. Refused with an error text: an end
    // before the start, a read-only or missing collection, an unknown id.
    virtual bool saveEvent(CalEvent &event, QString *error = nullptr) = 0;
    virtual bool removeEvent(const QString &id, QString *error = nullptr) = 0;
    virtual bool saveReminder(CalReminder &reminder, QString *error = nullptr) = 0;
    virtual bool removeReminder(const QString &id, QString *error = nullptr) = 0;

    // Forgets everything cached; the next call reads afresh.
    virtual void reset() = 0;
};
