#pragma once

#include "platform/calstore/cal_store.h"

#include <QObject>
#include <map>
#include <vector>

// An in-memory calendar store for tests: sources and collections are added by
// the test, saves are validated like the real store's, access answers come
// from the event loop (or when the test gives them), and the next save can be
// made to fail.
class MemoryCalStore final : public CalStore {
public:
    MemoryCalStore();

    // Set-up by the test.
    CalSource addSource(const QString &title, bool synced = false);
    CalCollection addCalendar(const QString &title, CalEntity entity, const QString &sourceId,
                              CalType type = CalType::Local, bool readOnly = false);
    bool grantAccess = true;  // the answer to access requests
    QString failNextSave;     // when set, the next save fails with this text
    bool refuseNewCalendars = false;
    int accessRequests = 0;
    // When set, access answers wait for answerAccess() (a store that is slow to answer).
    bool holdAccess = false;
    // Gives the held access answers, and those of the questions they ask, `granted` in each; none held: nothing.
    void answerAccess(bool granted);
    QList<int> readWaits;  // the bounds whenRead() was asked with, in order
    QStringList notRead;   // calendar ids whenRead() answers as not read in time

    void requestAccess(CalEntity entity, std::function<void(bool)> done) override;
    // Answered at once: the calendars asked for that are in `notRead` were not read.
    void whenRead(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds, int waitMs,
                  Unread done) override;
    QList<CalSource> sources() override { return sources_; }
    std::optional<CalSource> defaultSource() override;
    QList<CalCollection> calendars(CalEntity entity) override;
    std::optional<CalCollection> calendar(const QString &id) override;
    std::optional<CalCollection> defaultReminderList() override;
    std::optional<CalCollection> createCalendar(CalEntity entity, const QString &title, std::optional<QColor> color,
                                                const QString &sourceId, QString *error) override;
    QList<CalEvent> events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds,
                           const EventFilter &keep = {}) override;
    // Said from the event loop after a save or a removal (and after addCalendar()).
    void whenChanged(std::function<void()> changed) override { changed_ = std::move(changed); }
    CalItemKind itemKind(const QString &id) override;
    std::optional<CalEvent> event(const QString &id) override;
    std::optional<CalReminder> reminder(const QString &id) override;
    QList<CalReminder> reminders(const QString &calendarId) override;
    bool saveEvent(CalEvent &event, QString *error) override;
    bool removeEvent(const QString &id, QString *error) override;
    bool saveReminder(CalReminder &reminder, QString *error) override;
    bool removeReminder(const QString &id, QString *error) override;
    void reset() override {}

private:
    bool check(const QString &calendarId, CalEntity entity, QString *error);
    void changed();
    template <class Item>
    bool saveInto(std::map<QString, Item> &items, Item &item, CalEntity entity, const QString &unknown,
                  const QString &idPrefix, QString *error);
    template <class Item>
    bool removeFrom(std::map<QString, Item> &items, const QString &id, QString *error);
    QList<CalSource> sources_;
    QList<CalCollection> calendars_;
    std::map<QString, CalEvent> events_;
    std::map<QString, CalReminder> reminders_;
    int next_ = 0;
    std::vector<std::function<void(bool)>> heldAccess_;
    std::function<void()> changed_;
    QObject answers_;
};
