#include "app/break_reminders.h"

BreakReminders::BreakReminders(Brain &brain, CalendarBridge &ding, Scheduler &scheduler, LatestRequest::Ticket life)
    : b_(brain), ding_(ding), scheduler_(scheduler), life_(std::move(life)) {}

void BreakReminders::scheduleStart(const QDateTime &at, const QString &title) {
    ding_.schedule(at, title, LatestRequest::onlyIf(life_, [this](std::optional<QString> id, QString) {
                       if (id) scheduler_.after(120, LatestRequest::onlyIf(life_, [this, id] { ding_.cancel(id); }));
                   }));
}

void BreakReminders::scheduleEnd(const QDateTime &at, const QString &title, const QString &prefix) {
    ding_.schedule(
        at, title,
        LatestRequest::onlyIf(life_, [this, ticket = ends_.next(), prefix](std::optional<QString> id, QString line) {
            if (!ticket.current()) {
                // The break was finished or extended meanwhile: this ding belongs to nobody.
                ding_.cancel(id);
                return;
            }
            b_.setReminderID(id);
            b_.setDingNote(prefix + line);
            b_.persist();
        }));
}

void BreakReminders::dropEnd() {
    ends_.supersede();  // the first reminder's answer, if still coming, is stale
    ding_.cancel(b_.reminderID());
    b_.setReminderID(std::nullopt);
}

void BreakReminders::drop() {
    ends_.supersede();  // an answer still on its way for this break is stale now
    b_.cancelDing();
    b_.setDingNote(QString());  // the line told of the reminder just taken back
}
