/*
 * Serves calendars, events and reminders from memory, with public switches that let a caller
 * choose refusals, withheld access and unread calendars. Sources and calendars are lists in the
 * order they were added; events and reminders are maps by identifier. Saves and removals pass
 * through saveInto() and removeFrom(), which end in changed(). Change notices, and access answers
 * that are not held, are queued on answers_, so they arrive only after the call that caused them
 * has returned and the event loop runs.
 */
#include "platform/stores/memory_store.h"

#include "platform/calstore/refuse.h"

#include <algorithm>
#include <utility>

MemoryCalStore::MemoryCalStore() = default;

CalSource MemoryCalStore::addSource(const QString &title, bool synced) {
    // next_ is shared by all kinds of items: after source-1, the next calendar is calendar-2.
    CalSource s{QStringLiteral("source-%1").arg(++next_), title, synced};
    sources_.append(s);
    return s;
}

// The source is not looked up here. A calendar with an unknown source is listed by calendars(),
// but defaultReminderList() does not find it.
CalCollection MemoryCalStore::addCalendar(const QString &title, CalEntity entity, const QString &sourceId, CalType type,
                                          bool readOnly) {
    CalCollection c;
    c.id = QStringLiteral("calendar-%1").arg(++next_);
    c.title = title;
    c.sourceId = sourceId;
    c.type = type;
    c.readOnly = readOnly;
    c.events = entity == CalEntity::Events;
    c.reminders = entity == CalEntity::Reminders;
    calendars_.append(c);
    changed();
    return c;
}

void MemoryCalStore::changed() {
    if (!changed_) return;
    QMetaObject::invokeMethod(
        &answers_,
        [this] {
            // Tested again because the handler may have been cleared while the call was queued.
            // Calls are not merged: three saves give three notices.
            if (changed_) changed_();
        },
        Qt::QueuedConnection);
}

void MemoryCalStore::requestAccess(CalEntity, std::function<void(bool)> done) {
    ++accessRequests;
    if (holdAccess) {
        heldAccess_.push_back(std::move(done));
        return;
    }
    // Copied now, so the answer is the one in force when the question was asked, even if
    // grantAccess changes before it arrives.
    const bool granted = grantAccess;
    QMetaObject::invokeMethod(
        &answers_,
        [granted, done = std::move(done)] {
            if (done) done(granted);
        },
        Qt::QueuedConnection);
}

// A question asked by an answer (the events after the reminders) is answered too.
void MemoryCalStore::answerAccess(bool granted) {
    // The list is emptied before the callbacks run, so one that asks again adds to a new list and
    // not to the one being walked. The outer loop then takes up that new list.
    while (!heldAccess_.empty())
        for (auto &done : std::exchange(heldAccess_, {}))
            if (done) done(granted);
}

// Answers before it returns, unlike requestAccess(). The dates play no part, and the wait is only
// recorded.
void MemoryCalStore::whenRead(const QDateTime &, const QDateTime &, const QStringList &calendarIds, int waitMs,
                              Unread done) {
    readWaits.append(waitMs);
    QStringList unread;
    for (const QString &id : calendarIds)
        if (notRead.contains(id)) unread.append(id);
    if (done) done(unread);
}

std::optional<CalSource> MemoryCalStore::defaultSource() {
    if (sources_.isEmpty()) return std::nullopt;
    return sources_.first();
}

QList<CalCollection> MemoryCalStore::calendars(CalEntity entity) {
    QList<CalCollection> out;
    for (const CalCollection &c : calendars_)
        if (entity == CalEntity::Events ? c.events : c.reminders) out.append(c);
    return out;
}

std::optional<CalCollection> MemoryCalStore::calendar(const QString &id) {
    for (const CalCollection &c : calendars_)
        if (c.id == id) return c;
    return std::nullopt;
}

std::optional<CalCollection> MemoryCalStore::defaultReminderList() {
    // The order of the sources decides first: a writable list of the first source wins over one of
    // the second that was added earlier.
    for (const CalSource &s : sources_)
        for (const CalCollection &c : calendars_)
            if (c.sourceId == s.id && c.reminders && !c.readOnly) return c;
    return std::nullopt;
}

std::optional<CalCollection> MemoryCalStore::createCalendar(CalEntity entity, const QString &title,
                                                            std::optional<QColor> color, const QString &sourceId,
                                                            QString *error) {
    const CalSource *src = nullptr;
    for (const CalSource &s : sources_)
        if (s.id == sourceId) src = &s;
    if (!src || refuseNewCalendars) {
        refuse(error, QStringLiteral("The calendar can't be created."));
        return std::nullopt;
    }
    CalCollection c = addCalendar(title, entity, sourceId, src->synced ? CalType::Synced : CalType::Local);
    // addCalendar() has just appended the calendar, so it is the last one. The colour is set on
    // the stored copy and on the returned one. The notice is still queued, so its receiver already
    // finds the colour.
    calendars_.last().color = color;
    c.color = color;
    return c;
}

QList<CalEvent> MemoryCalStore::events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds,
                                       const EventFilter &keep) {
    QList<CalEvent> out;
    // The range includes `from` and excludes `to`. For 9:00 to 10:00, an event from 8:30 to 9:15
    // is in, while 8:00 to 9:00 and 10:00 to 11:00 are out. An event without length at 9:00 would
    // fail the end test, hence its own condition.
    for (const auto &[id, e] : events_)
        if (calendarIds.contains(e.calendarId) && e.start < to &&
            (e.end > from || (e.start == e.end && e.start >= from)) && (!keep || keep(e)))
            out.append(e);
    // The map yields identifiers in text order, "event-10" before "event-2", and the stable sort
    // keeps that order among equal starts.
    std::stable_sort(out.begin(), out.end(), [](const CalEvent &a, const CalEvent &b) { return a.start < b.start; });
    return out;
}

CalItemKind MemoryCalStore::itemKind(const QString &id) {
    if (events_.count(id)) return CalItemKind::Event;
    if (reminders_.count(id)) return CalItemKind::Reminder;
    return CalItemKind::None;
}

std::optional<CalEvent> MemoryCalStore::event(const QString &id) {
    auto it = events_.find(id);
    if (it == events_.end()) return std::nullopt;
    return it->second;
}

std::optional<CalReminder> MemoryCalStore::reminder(const QString &id) {
    auto it = reminders_.find(id);
    if (it == reminders_.end()) return std::nullopt;
    return it->second;
}

bool MemoryCalStore::check(const QString &calendarId, CalEntity entity, QString *error) {
    // Fails one save only: the text is cleared as it is used. It comes before the calendar is
    // looked at, so it hides any other reason.
    if (!failNextSave.isEmpty()) {
        const QString why = failNextSave;
        failNextSave.clear();
        return refuse(error, why);
    }
    const auto c = calendar(calendarId);
    if (!c || !(entity == CalEntity::Events ? c->events : c->reminders))
        return refuse(error, QStringLiteral("No such calendar."));
    if (c->readOnly) return refuse(error, QStringLiteral("The calendar \"%1\" is read-only.").arg(c->title));
    return true;
}

template <class Item>
bool MemoryCalStore::saveInto(std::map<QString, Item> &items, Item &item, CalEntity entity, const QString &unknown,
                              const QString &idPrefix, QString *error) {
    // An empty identifier means a new item; any other must already be stored.
    if (!item.id.isEmpty() && !items.count(item.id)) return refuse(error, unknown);
    if (!check(item.calendarId, entity, error)) return false;
    // Assigned only after the checks, so a refused new item keeps its empty identifier and can be
    // saved again as new. The caller receives the identifier through the reference.
    if (item.id.isEmpty()) item.id = idPrefix + QString::number(++next_);
    items[item.id] = item;
    changed();
    return true;
}

template <class Item>
bool MemoryCalStore::removeFrom(std::map<QString, Item> &items, const QString &id, QString *error) {
    if (!items.erase(id)) return refuse(error, QStringLiteral("No item with this identifier."));
    changed();
    return true;
}

bool MemoryCalStore::saveEvent(CalEvent &e, QString *error) {
    // Bad dates are refused before check(), so they leave failNextSave set for the next save. An
    // end equal to the start passes, and events() can find such an event.
    if (!e.start.isValid() || !e.end.isValid())
        return refuse(error, QStringLiteral("The event has no start or end date."));
    if (e.end < e.start) return refuse(error, QStringLiteral("The start date must be before the end date."));
    return saveInto(events_, e, CalEntity::Events, QStringLiteral("No event with this identifier."),
                    QStringLiteral("event-"), error);
}

bool MemoryCalStore::removeEvent(const QString &id, QString *error) { return removeFrom(events_, id, error); }

bool MemoryCalStore::saveReminder(CalReminder &r, QString *error) {
    return saveInto(reminders_, r, CalEntity::Reminders, QStringLiteral("No reminder with this identifier."),
                    QStringLiteral("reminder-"), error);
}

bool MemoryCalStore::removeReminder(const QString &id, QString *error) { return removeFrom(reminders_, id, error); }

QList<CalReminder> MemoryCalStore::reminders(const QString &calendarId) {
    QList<CalReminder> out;
    for (const auto &[id, r] : reminders_)
        if (r.calendarId == calendarId) out.append(r);
    return out;
}
