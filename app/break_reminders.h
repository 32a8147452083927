#pragma once

#include "app/latest_request.h"
#include "ports/calendar_bridge.h"
#include "model/brain.h"
#include "platform/core/scheduler.h"

// The watch reminders of a break: a buzz at its start (removed two minutes
// after it is set) and one at its end. Only the latest end-reminder request's
// answer is kept; an answer for a break finished or extended meanwhile is
// removed again when it comes.
class BreakReminders {
public:
    // `life` stays current while the controller lives: late jobs check it.
    BreakReminders(Brain &brain, CalendarBridge &ding, Scheduler &scheduler, LatestRequest::Ticket life);

    void scheduleStart(const QDateTime &at, const QString &title);
    // The end reminder; its answer sets the day model's reminder and ding note.
    void scheduleEnd(const QDateTime &at, const QString &title, const QString &prefix);
    // Removes the end reminder set so far (the break goes on with a new end).
    void dropEnd();
    // Removes the break's watch reminder and the line that told of it, and ends its event.
    void drop();

private:
    Brain &b_;
    CalendarBridge &ding_;
    Scheduler &scheduler_;
    LatestRequest::Ticket life_;
    LatestRequest ends_;
};
