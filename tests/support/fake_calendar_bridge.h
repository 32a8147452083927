/*
 * Plays the user's calendar from maps and lists in memory. Event writers store or change entries
 * in `events`, and the meeting queries search `meetings` relative to `now`, which a test on a fake
 * clock must point at that clock. Access dialogs, reminder answers, day lists and day reads can
 * each be held back, so a test decides when a callback runs. A held callback is taken out of its
 * store before it is called, which lets it make a new request of the same kind.
 */
#pragma once

#include "ports/calendar_bridge.h"

#include <QMap>
#include <QStringList>

// An in-memory calendar: events by id with start/end/title/notes, reminders by
// id, and meetings the test lists. Reminder answers are held until the test
// calls answerReminders() (they arrive later on the main queue in real life),
// unless `answerAtOnce` is set. Every call is also recorded in `calls`.
class FakeCalendarBridge : public CalendarBridge {
public:
    struct Event {
        QString calendar;  // "work", "break", "house"
        QDateTime start, end;
        QString title, notes;
        QString state;  // room claims: "claimed", "spotless", "done", "skipped"
        std::optional<qint64> mess;
    };
    struct Reminder {
        QDateTime at;
        QString title;
    };
    struct PendingAnswer {
        std::optional<QString> id;
        Scheduled done;
    };

    bool calendarGranted() const override { return granted; }
    bool accessAsked() const override { return asked; }
    void markAccessAsked() override { asked = true, calls << "markAccessAsked"; }
    // Keeps the callback until answerAccess(). Both kinds of request share one slot, so a second
    // request before the answer replaces the first callback.
    void requestAccess(std::function<void()> answered) override {
        calls << "requestAccess";
        pendingAccess = std::move(answered);
    }
    void requestEventAccess(std::function<void()> answered) override {
        calls << "requestEventAccess";
        pendingAccess = std::move(answered);
    }
    // The user answers the access dialogs.
    void answerAccess(bool grant) {
        // The flags change before the callback runs, so it sees the new access. A refusal counts
        // as asked too.
        granted = grant, asked = true;
        if (auto f = std::exchange(pendingAccess, nullptr)) f();
    }

    QList<CalendarChoice> calendarChoices() override { return granted ? calendarList : QList<CalendarChoice>{}; }
    void setMeetingCalendar(const QString &calendarId, bool on) override {
        calls << QStringLiteral("setMeetingCalendar(%1,%2)").arg(calendarId, on ? "true" : "false");
        for (CalendarChoice &c : calendarList)
            if (c.id == calendarId) c.meeting = on;
    }

    // A meeting counts from one minute before its start until just before its end, and the latest
    // end wins. At 10:00, 9:30–10:30 and 10:01–11:00 both count and the second is returned; one
    // that ends at 10:00 does not.
    std::optional<Meeting> meetingNow() override {
        std::optional<Meeting> best;
        for (const Meeting &m : meetings)
            if (m.start <= now().addSecs(60) && m.end > now() && (!best || m.end > best->end)) best = m;
        return best;
    }
    // The earliest start wins, from one minute ago up to and including `before`. At 10:00 a
    // meeting that began at 9:59 still counts and one from 9:58 does not.
    std::optional<Meeting> nextMeeting(const QDateTime &before) override {
        std::optional<Meeting> best;
        for (const Meeting &m : meetings)
            if (m.start >= now().addSecs(-60) && m.start <= before && (!best || m.start < best->start)) best = m;
        return best;
    }
    bool meetingsKnown() const override { return known; }
    // Listed from `dayEvents` and `dayLeftOut` as they are when asked: at
    // once, unless `holdLists` is set: then handed over by answerLists().
    void listDay(int dayOffset, DayListed listed) override {
        if (holdLists)
            heldLists.append({dayList(dayOffset), std::move(listed)});
        else if (listed)
            listed(dayList(dayOffset));
    }
    void answerLists() {
        for (auto &[list, listed] : std::exchange(heldLists, {}))
            if (listed) listed(list);
    }
    DayList dayList(int dayOffset) {
        // Without access the left-out events are withheld along with the listed ones.
        if (!granted) return {};
        return DayList{dayEvents.value(dayOffset), dayLeftOut.value(dayOffset)};
    }
    // Answered at once, unless `holdReads` is set: then held until answerReads().
    void whenDaysRead(int days, int waitMs, DaysRead read) override {
        // The arguments are part of the entry, so count() needs the full text, such as
        // "whenDaysRead(2,500)".
        calls << QStringLiteral("whenDaysRead(%1,%2)").arg(days).arg(waitMs);
        if (holdReads)
            heldReads << std::move(read);
        else if (read)
            read({});
    }
    // The calendar has read what it could: the held askers hear which calendars it could not.
    void answerReads(const QStringList &unread = {}) {
        for (const DaysRead &read : std::exchange(heldReads, {}))
            if (read) read(unread);
    }

    std::optional<QString> workEvent(const QString &title, const QDateTime &from, const QDateTime &to) override {
        calls << "workEvent";
        if (!granted) return std::nullopt;
        return add(Event{"work", from, to, title, {}, {}, {}});
    }
    void updateEvent(const std::optional<QString> &id, const std::optional<QString> &title,
                     const std::optional<QString> &notes, const QDateTime &end) override {
        calls << "updateEvent";
        // The contains() check matters because operator[] on the map would insert a blank event
        // for an unknown id.
        if (!id || !events.contains(*id)) return;
        Event &e = events[*id];
        if (title) e.title = *title;
        if (notes) e.notes = *notes;
        // An event keeps at least one minute: with a start of 10:00, an end of 10:00 or earlier
        // becomes 10:01.
        e.end = qMax(end, e.start.addSecs(60));
    }
    std::optional<QString> breakEvent(const QString &title, const QString &notes, const QDateTime &from,
                                      const QDateTime &to) override {
        calls << "breakEvent";
        if (!granted) return std::nullopt;
        return add(Event{"break", from, to, title, notes, {}, {}});
    }
    void moveEventEnd(const QString &id, const QDateTime &to) override {
        calls << "moveEventEnd";
        if (events.contains(id)) events[id].end = to;
    }
    void endEvent(const std::optional<QString> &id) override {
        calls << "endEvent";
        if (!id || !events.contains(*id)) return;
        Event &e = events[*id];
        // An event already over keeps its end. One still running is cut to now, but not below a
        // minute: started at 10:00:00 and ended at 10:00:20, it ends at 10:01:00.
        if (e.end > now()) e.end = qMax(now(), e.start.addSecs(60));
    }

    void schedule(const QDateTime &at, const QString &title, Scheduled done) override {
        calls << "schedule";
        // Stays empty when reminders do not work; the answer is still queued, and its callback
        // then gets no id and the warning line.
        std::optional<QString> id;
        if (remindersWork) {
            id = QStringLiteral("r%1").arg(++next_);
            reminders.insert(*id, Reminder{at, title});
        }
        scheduledTitles << title;
        answers << PendingAnswer{id, std::move(done)};
        if (answerAtOnce) answerReminders();
    }
    // Delivers the held reminder answers, oldest first.
    void answerReminders() {
        // The loop rechecks the queue each time, so a reminder scheduled from inside a callback is
        // answered in the same run.
        while (!answers.isEmpty()) {
            PendingAnswer a = answers.takeFirst();
            const QString line =
                a.id ? QStringLiteral("⌚ Your watch dings at %1.").arg(reminders[*a.id].at.toString("HH:mm"))
                     : QStringLiteral("⚠️ No reminder list.");
            if (a.done) a.done(a.id, line);
        }
    }
    void cancel(const std::optional<QString> &reminderId) override {
        calls << "cancel";
        // remove() returns how many entries went, so an unknown id, or a second cancel of the same
        // one, is not added to `cancelled`.
        if (reminderId && reminders.remove(*reminderId)) cancelled << *reminderId;
    }
    void clearTonight() override { calls << "clearTonight"; }

    std::optional<QString> claimRoom(const Activity &a, const QDateTime &until, const QString &state,
                                     std::optional<qint64> mess) override {
        calls << "claimRoom";
        // Claims depend on the household calendar and the activity being a room, not on `granted`.
        if (!householdCalendar || !Engine::isRoom(a)) return std::nullopt;
        return add(Event{"house", now(), qMax(until, now().addSecs(60)), a.title(), {}, state, mess});
    }
    void settleRoom(const std::optional<QString> &claimId, const Activity &, bool didIt,
                    std::optional<qint64> mess) override {
        calls << "settleRoom";
        if (!claimId || !events.contains(*claimId)) return;
        Event &e = events[*claimId];
        e.state = didIt ? "done" : "skipped";
        // Overwrites the mess given with the claim, even with an empty value.
        e.mess = mess;
        if (e.end > now()) e.end = qMax(now(), e.start.addSecs(60));
    }
    HouseholdView household(const Catalog &) override {
        calls << "household";
        return householdView;
    }

    int count(const QString &call) const { return int(calls.count(call)); }

    // Set by the test.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    bool granted = true;
    bool asked = false;
    bool remindersWork = true;
    bool answerAtOnce = false;
    bool householdCalendar = false;
    bool holdReads = false;
    QList<Meeting> meetings;
    QList<CalendarChoice> calendarList;    // calendarChoices with access
    QMap<int, QList<DayEvent>> dayEvents;  // what listDay lists by day offset (with access)
    bool known = true;                     // meetingsKnown()
    QMap<int, QList<LeftOutEvents>> dayLeftOut;  // what listDay says it left out, by day offset
    bool holdLists = false;
    QList<std::pair<DayList, DayListed>> heldLists;
    HouseholdView householdView;

    // Seen by the test.
    QStringList calls;
    QMap<QString, Event> events;
    QMap<QString, Reminder> reminders;
    QStringList cancelled;
    QStringList scheduledTitles;
    QList<PendingAnswer> answers;
    std::function<void()> pendingAccess;
    QList<DaysRead> heldReads;

private:
    QString add(const Event &e) {
        // Events and reminders share one counter: a first work event is "e1" and a reminder
        // scheduled after it "r2".
        const QString id = QStringLiteral("e%1").arg(++next_);
        events.insert(id, e);
        return id;
    }
    int next_ = 0;
};
