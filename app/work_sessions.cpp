/*
 * Keeps each stretch of computer time as a session in the Brain's list, mirrored by a calendar
 * event. open() adds the session with an event for the planned block, track() compares it with the
 * stage and the user's input, and close() fixes the end and rewrites the event. Changes are made
 * on a copy of the list, which must go back through setWork() before saveWork(). track() refreshes
 * lastActive_, from which close() works out an end when given none.
 */
#include "app/work_sessions.h"

#include "app/stage_traits.h"

#include <cmath>

namespace {

// The title of a work session's calendar event while it runs.
const QString kWorkEventTitle = QStringLiteral("💻 At the computer");

// So early that the 30 s gate in track() is open from the start.
const QDateTime kDistantPast = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);

}  // namespace

WorkSessions::WorkSessions(Brain &brain, CalendarBridge &ding, const Clock &clock, IdleTime &idle)
    : b_(brain), ding_(ding), clock_(clock), idle_(idle), lastActive_(clock.now()), lastTrack_(kDistantPast) {}

void WorkSessions::open() {
    const QDateTime t = clock_.now();
    WorkSession s;
    s.start = t;
    s.planned = double(b_.workMin());
    s.pauses = 0;
    s.eventID = ding_.workEvent(kWorkEventTitle, t, t.addMSecs(qint64(b_.workLen() * 1000)));
    QList<WorkSession> work = b_.work();
    work << s;
    b_.setWork(work);
    b_.saveWork();
}

void WorkSessions::close(std::optional<QDateTime> at) {
    const auto open = b_.openWork();
    if (!open) return;
    QList<WorkSession> work = b_.work();
    WorkSession &s = work[*open];
    QDateTime end = at.value_or(lastActive_.addSecs(30));
    end = qMin(end, clock_.now());
    // Applied last, so the minimum wins over the cap at now: opened at 10:00:00 and closed at
    // 10:00:20, a session ends at 10:01:00.
    end = qMax(end, s.start.addSecs(60));
    s.end = end;

    const double minutes = s.start.msecsTo(end) / 60000.0;
    const qint64 actual = qint64(std::round(minutes));
    // Taken from the unrounded minutes: with 25 planned, 31.4 give 31 actual and "(+6 over)",
    // while 25.4 give no suffix.
    const qint64 over = qint64(std::round(qMax(0.0, minutes - s.planned)));
    QString title = QStringLiteral("💻 Computer · ") + Brain::hm(actual);
    if (over >= 1) title += QStringLiteral(" (+%1 over)").arg(over);
    QString notes = QStringLiteral("Planned %1 min, actually %2 min.").arg(qint64(std::round(s.planned))).arg(actual);
    if (s.pauses >= 1) notes += QStringLiteral(" Paused %1×.").arg(s.pauses);
    const std::optional<QString> eventID = s.eventID;

    b_.setWork(work);
    ding_.updateEvent(eventID, title, notes, end);
    b_.saveWork();
}

void WorkSessions::track() {
    const QDateTime t = clock_.now();
    // Without an idle counter the user counts as present: sessions then close
    // only when a break begins or the day leaves the work stages.
    const double idle = idle_.secondsSinceInput().value_or(0.0);
    if (idle < 60) lastActive_ = t;

    if (lastTrack_.msecsTo(t) <= 30000) return;
    const auto open = b_.openWork();
    if (!open) return;
    // Set only with a session open, so idle ticks before one do not delay its first check.
    lastTrack_ = t;

    WorkSession s = b_.work().at(*open);
    const QDateTime planEnd = s.start.addMSecs(qint64(s.planned * 60000));
    if (!s.eventID && ding_.calendarGranted()) {
        s.eventID = ding_.workEvent(kWorkEventTitle, s.start, qMax(planEnd, t));
        QList<WorkSession> work = b_.work();
        // s is a copy: the list needs the ID for saving, s for the overrun case below.
        work[*open].eventID = s.eventID;
        b_.setWork(work);
        b_.saveWork();
    }

    bool atWork = false;
    switch (traitsOf(b_.stage()).presence) {
        case StageTraits::Presence::atWork:
            atWork = true;
            break;
        case StageTraits::Presence::atWorkIfElastic:
            atWork = b_.isElastic() && b_.morningDone() && !b_.lock();
            break;
        case StageTraits::Presence::away:
            break;
    }
    if (!atWork) {
        close(std::nullopt);
    } else if (idle > 300) {
        // Ends the session at the last input: after 400 s idle, 400 s before now.
        close(t.addMSecs(-qint64(idle * 1000)));
    } else if (t > planEnd && s.eventID) {
        // The session overran its plan: keep its event running a minute past now.
        ding_.updateEvent(s.eventID, std::nullopt, std::nullopt, t.addSecs(60));
    }
}
