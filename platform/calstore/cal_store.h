#pragma once

#include "platform/calstore/cal_records.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <map>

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

    // What a query of the store left out of one collection over its span: of
    // what it found, past its bound (shared between the collections asked,
    // what one leaves going to the others, so that no collection's many
    // events push out another's); and what the collection itself lacks there.
    struct Lost {
        // Of the collection's events over the span: none of their occurrences
        // listed, for the query's bound.
        int events = 0;
        // Occurrences of events listed, beyond those listed, for the query's bound.
        int occurrences = 0;
        // Events not read: the collection holds more of the present and to
        // come than it may; these start last. (A repeating one is counted when
        // the span falls between its first occurrence and its last.)
        int unread = 0;
        // Repeating events whose occurrences over the span may not all be
        // there: more occurrences around the present than the collection
        // expands, or more than one event may have.
        int unexpanded = 0;
        // Files of the collection not looked at: more than a folder may have
        // (what they hold, and when, is not known).
        int unlooked = 0;
        bool any() const { return events || occurrences || unread || unexpanded || unlooked; }
        bool operator==(const Lost &) const = default;
    };
    using EventFilter = std::function<bool(const CalEvent &)>;
    using LeftOut = std::map<QString, Lost>;  // by collection id; none: nothing

    // Events overlapping [from, to) in the given collections, repeating events
    // expanded into occurrences, sorted by start. Only those `keep` accepts (all
    // without it) count towards the bounded number one query hands out, so events
    // the caller doesn't want can't crowd out those it does.
    virtual QList<CalEvent> events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds,
                                   const EventFilter &keep = {}) = 0;
    // The same for a reader that must not wait on it: what the query finds is
    // made ready off this thread as far as the store can (the events and what
    // was left out handed to `use` there), then `done` is called on this
    // thread, later, from the event loop. A store that finds its events at once
    // hands them to `use` in the call (and nothing as left out).
    using Use = std::function<void(QList<CalEvent> events, LeftOut leftOut)>;
    virtual void eventsOffThread(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds, Use use,
                                 std::function<void()> done, const EventFilter &keep = {}) {
        QList<CalEvent> found = events(from, to, calendarIds, keep);
        if (use) use(std::move(found), {});
        if (!done) return;
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(done), Qt::QueuedConnection);
        else
            done();
    }
    // `changed` is called on this thread, from the event loop, whenever what
    // the store holds may have changed: an item saved or removed, a folder's
    // changes or a reader's expansion taken in. One at a time: a second
    // replaces the first.
    virtual void whenChanged(std::function<void()> changed) { (void)changed; }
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
