#pragma once

#include "ports/calendar_bridge.h"
#include "calendar/household.h"
#include "platform/calstore/cal_store.h"
#include "platform/core/clock.h"
#include "platform/core/scheduler.h"
#include "platform/defaults/defaults_store.h"
#include "platform/notify/notifier.h"

#include <QHash>
#include <QLocale>

#include <map>
#include <memory>
#include <vector>

// The bridge between the program and the calendar and reminder store: the
// access flags, meetings, the program's own calendars and their events, and
// the reminder dings (written to the store, and shown on this desktop at their
// time). One instance, owned by the controller; main thread only.
//
// What the program asks of the user's calendars while it runs (the meeting
// under way and the next one, the calendars the status menu lists) is
// answered from lists the store makes off this thread (eventsOffThread) and
// the bridge keeps current: listed again once access is granted, when the
// store says it changed, when the meeting calendars are chosen, and every
// kRelistSeconds; a day's events are listed the same way when asked.
//
// The program's containers are found by title: the event calendars
// "Wrenfield" (breaks, evening plan), "Wrenfield Work" (work sessions) and
// "Wrenfield Home" (the household's shared rooms, in ding_household.cpp), and
// the reminder list "Wrenfield". Every event calendar whose title begins with
// "Wrenfield" is the program's own and never counts as one of the user's.
class Ding final : public CalendarBridge {
public:
    // One entry of an evening plan.
    struct Planned {
        QDateTime at;
        Activity act;
    };

    Ding(CalStore &store, DefaultsStore &prefs, const Clock &clock, Scheduler &scheduler, Notifier &notifier);
    ~Ding() override;

    CalStore &ek() { return ek_; }
    // This installation's member identity in the household.
    Household &house() { return house_; }
    const Household &house() const { return house_; }

    // --- access ---
    bool calOK() const { return calOK_; }
    bool calAsked() const { return calAsked_; }
    // Asks for reminder access; `done` gets the answer later, on the main thread. No flag changes.
    void requestReminderAccess(std::function<void(bool)> done);
    // Asks for event access; later: calOK = the answer, calAsked = true, then `done`.
    void requestCalendar(std::function<void()> done = {});
    // The user's event calendars, sorted by title (by Unicode code point, equal
    // titles in the store's order), as last listed; empty without access.
    QList<CalCollection> allCalendars() const;

    // --- the program's calendars and events ---
    std::optional<CalCollection> eventCalendar();
    std::optional<CalCollection> workCalendar();
    void scheduleTonight(const QList<Planned> &plans);

    // --- meetings ---
    bool defaultOn(const CalCollection &calendar) const;
    bool isMeetingCalendar(const CalCollection &calendar) const;
    void setMeetingCalendar(const QString &calendarId, bool on) override;
    QList<CalCollection> meetingCalendars() const;
    // How often the meetings and calendars are listed again while nothing says they changed.
    static constexpr double kRelistSeconds = 10;
    // How long after a listing the store said changed during it it is listed again.
    static constexpr double kChangedRelistSeconds = 1;
    // A listing of them is under way (what tests and benchmarks wait for).
    bool listing() const { return listing_ != 0; }

    // --- the household calendar ---
    static inline const QString homeTitle = QStringLiteral("Wrenfield Home");
    // The writable calendar titled "Wrenfield Home"; of several, the first
    // holding another member's room event of the last 30 days (or next day),
    // else the first. None without calendar access.
    std::optional<CalCollection> homeCalendar();
    // homeCalendar(), else (with access) a new one in the account of the
    // "Wrenfield" calendar, which is made first when missing.
    std::optional<CalCollection> makeHomeCalendar();

    // --- reminders ---
    // The reminder list "Wrenfield", made when missing; when it can't be made,
    // the store's default reminder list; else none.
    std::optional<CalCollection> list();

    // --- the controller's calendar bridge ---
    bool calendarGranted() const override { return calOK_; }
    bool accessAsked() const override { return calAsked_; }
    void markAccessAsked() override { calAsked_ = true; }
    void requestAccess(std::function<void()> answered) override;
    void requestEventAccess(std::function<void()> answered) override { requestCalendar(std::move(answered)); }
    QList<CalendarChoice> calendarChoices() override { return calOK_ ? kept_.choices : QList<CalendarChoice>{}; }
    std::optional<Meeting> meetingNow() override;
    std::optional<Meeting> nextMeeting(const QDateTime &before) override;
    bool meetingsKnown() const override { return !calOK_ || kept_.listed; }
    void listDay(int dayOffset, DayListed listed) override;
    // An access answer still due is waited for first, within the same bound:
    // past it, the user's calendars the store lists are named as not read.
    void whenDaysRead(int days, int waitMs, DaysRead read) override;
    std::optional<QString> workEvent(const QString &title, const QDateTime &from, const QDateTime &to) override;
    void updateEvent(const std::optional<QString> &id, const std::optional<QString> &title,
                     const std::optional<QString> &notes, const QDateTime &end) override;
    std::optional<QString> breakEvent(const QString &title, const QString &notes, const QDateTime &from,
                                      const QDateTime &to) override;
    void moveEventEnd(const QString &id, const QDateTime &to) override;
    void endEvent(const std::optional<QString> &id) override;
    // The completion is always called once, later. A cancel(none) made while a
    // schedule still waits for its access answer drops that schedule: nothing is
    // written and the completion gets no identifier.
    void schedule(const QDateTime &at, const QString &title, Scheduled done) override;
    void cancel(const std::optional<QString> &reminderId) override;
    void clearTonight() override { scheduleTonight({}); }
    // The household's room events (ding_household.cpp).
    std::optional<QString> claimRoom(const Activity &activity, const QDateTime &until, const QString &state,
                                     std::optional<qint64> mess) override;
    void settleRoom(const std::optional<QString> &claimId, const Activity &activity, bool didIt,
                    std::optional<qint64> mess) override;
    HouseholdView household(const Catalog &catalog) override;

    // Desktop dings waiting for their time (by reminder identifier). Dings still
    // ahead in the reminder list are armed again when reminder access is first
    // granted (after a restart).
    int pendingDesktopDings() const { return int(desktopDings_.size()); }

private:
    std::optional<CalSource> syncedOrDefaultAccount();
    std::optional<CalCollection> findOrCreate(CalEntity entity, const QString &title, std::optional<QColor> color,
                                              const std::function<std::optional<CalSource>()> &account);
    std::optional<QString> newEvent(const std::optional<CalCollection> &calendar, const QString &title,
                                    const QString &notes, const QDateTime &from, const QDateTime &to,
                                    Availability availability);
    static bool isMeeting(const CalEvent &e);
    QDateTime dayStart(int dayOffset) const;
    // One day's query: its span, the user's calendars, and each one's name and kind.
    struct DayQuery {
        QDateTime start, end;
        QStringList ids;
        std::map<QString, std::pair<QString, QString>> calendars;  // by id: its title, "work/mine" or "family/other"
        // What the events found make (on any thread): the day's list.
        DayList list(const QList<CalEvent> &events, const CalStore::LeftOut &leftOut, const QLocale &locale) const;
    };
    // Empty without calendar access.
    DayQuery dayQuery(int dayOffset) const;
    // What a day's list left out of each calendar, said when it changes.
    void sayLeftOut(const QDate &day, const QList<LeftOutEvents> &leftOut);
    // The user's event calendars (the program's own left out) as the store
    // lists them now, in its order.
    QList<CalCollection> storeCalendars();
    // What each of them is called where it is shown (calendar_names.h), by id.
    QHash<QString, QString> namesOf(const QList<CalCollection> &calendars);
    // Lists the user's calendars, and their meetings around now off this
    // thread; one listing at a time (one asked meanwhile follows it).
    void relist(bool storeChanged = false);
    struct KeptMeeting {
        qint64 startMs = 0, endMs = 0;  // since the epoch: compared without a time zone's look-up
        Meeting meeting;
    };
    // The meetings came: kept, and the next listing planned.
    void listed(quint64 listing, QDateTime to, std::vector<KeptMeeting> meetings);
    // An asked event access is not answered yet, and none was granted before it.
    bool accessDue() const { return !calOK_ && accessDue_ > 0; }
    // whenDaysRead() once no access answer is due.
    void readDays(int days, int waitMs, DaysRead read);
    // An event access answer came: what waited for it goes on, with what is left of its bound.
    void accessAnswered();
    QStringList familyWords() const;
    bool defaultOn(const CalCollection &calendar, const QStringList &words) const;
    bool isMeetingCalendar(const CalCollection &calendar, const std::map<QString, bool> &choices,
                           const QStringList &words) const;
    void rearmDesktopDings();
    void armDesktopDing(const QString &reminderId, const QDateTime &at, const QString &title);

    CalStore &ek_;
    DefaultsStore &prefs_;
    const Clock &clock_;
    Scheduler &scheduler_;
    Notifier &notifier_;
    Household house_{prefs_};
    bool calOK_ = false;
    bool calAsked_ = false;
    bool rearmed_ = false;
    int accessDue_ = 0;  // event access requests not answered yet
    // A reader of the coming days waiting for the access answer.
    struct AccessWait {
        int days;
        int waitMs;
        QDateTime asked;
        DaysRead read;
        Scheduler::JobId bound = 0;
    };
    std::vector<std::shared_ptr<AccessWait>> accessWaits_;
    quint64 scheduleGeneration_ = 0;  // schedules asked before a cancel(none) are dropped
    std::map<QString, Scheduler::JobId> desktopDings_;
    std::map<QDate, std::map<QString, LeftOutEvents>> leftOutSaid_;  // by day, by calendar
    // The user's calendars and their meetings as last listed.
    struct Kept {
        QList<CalCollection> calendars;  // in the store's order
        QHash<QString, QString> names;   // what each is called, by id
        QList<CalendarChoice> choices;   // as the status menu lists them
        bool listed = false;             // the meetings were listed since access was granted
        QDateTime to;                    // the end of the span they were listed for
        // By start (equal starts as listed): not all day, not free, not declined, taken part in.
        std::vector<KeptMeeting> meetings;
    };
    Kept kept_;
    quint64 listing_ = 0;      // the listing under way (0: none); those of before a change of access are dropped
    quint64 lastListing_ = 0;
    bool relistAgain_ = false;       // asked while one was under way
    bool changedMeanwhile_ = false;  // the store said it changed while one was under way
    Scheduler::JobId nextRelist_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
