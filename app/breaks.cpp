// Taking a break and finishing it: the history record, the end time (shortened
// before a meeting), the calendar, the relay, the watch reminders.
#include "app/app_delegate.h"
#include "app/stage_traits.h"
#include "engine/clock_text.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace {

QString shortTime(const QDateTime &t, const Cal &cal) { return shortClockTime(cal.local(t).time(), QLocale()); }

// The latest record of a break taken ("already done" records are skipped), or -1.
qsizetype lastTaken(const QList<Done> &history) {
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        if (!history[i].skipped.value_or(false)) return i;
    return -1;
}

// The running break's own record: the latest one taken, still open and of the
// break's activity; -1 otherwise (a lockout has none, and an older open record,
// one left by the night say, is not its record).
qsizetype runningRecord(const QList<Done> &history, const std::optional<Activity> &act) {
    const qsizetype last = lastTaken(history);
    if (last < 0 || history[last].completed || !act || history[last].id != act->id) return -1;
    return last;
}

}  // namespace

void AppDelegate::addToHistory(const Done &record) {
    QList<Done> history = b_.history();
    history << record;
    b_.setHistory(history);
    b_.saveHistory();
}

void AppDelegate::goBreak() {
    if (!b_.act() || b_.stage() != Stage::choosing || b_.spinning()) return;
    const Activity a = *b_.act();
    const QDateTime t = now();
    const Cal &cal = b_.cal();
    const double unit = b_.unit();

    Done record;
    record.id = a.id;
    record.category = a.category;
    record.at = t;
    b_.markBreakStarting(t);
    addToHistory(record);

    const qint64 minutes = b_.activeBreakMin().value_or(b_.breakMin());
    const QDateTime planned = t.addMSecs(qint64(unit * double(minutes) * 1000));
    QDateTime end = planned;

    QString endTitle =
        cal.local(planned).time().hour() < b_.workEnd()
            ? QStringLiteral("⏰ Back to the computer (%1 break over)").arg(a.emoji)
            : QStringLiteral("🌙 %1 done. Open the laptop one last time for tonight's plan.").arg(a.emoji);
    QString prefix;
    if (const auto meeting = ding_.nextMeeting(end.addSecs(120))) {
        const QDateTime beforeMeeting = meeting->start.addMSecs(-qint64(2 * unit * 1000));
        const QDateTime earliest = t.addMSecs(qint64(5 * unit * 1000));
        // Shortened, never lengthened: a break planned shorter than the
        // five-minute floor keeps its own end.
        end = qMin(planned, qMax(beforeMeeting, earliest));
        const QString when = shortTime(meeting->start, cal);
        endTitle =
            QStringLiteral("📅 Back for %1 at %2").arg(meeting->title.value_or(QStringLiteral("your meeting")), when);
        if (end < planned)
            prefix = QStringLiteral("📅 Shortened for %1 at %2. ")
                         .arg(meeting->title.value_or(QStringLiteral("a meeting")), when);
    }

    enterStage(Stage::onBreak);
    b_.setEndAt(end);
    b_.setSnoozed(false);
    b_.setDingNote(QStringLiteral("⌚ Setting up your ding…"));

    const QString title = a.title();
    b_.setEventID(ding_.breakEvent(title, a.how, t, end));
    b_.setHouseEventID(ding_.claimRoom(a, end, QStringLiteral("claimed"), std::nullopt));
    dispatch().recordBreakStarted(a, record.at, end, b_.isElastic());
    syncNow();
    const qint64 pushMinutes = qint64(std::round(t.msecsTo(end) / 60000.0));
    dispatch().sendPush(PhonePushAlert{title, QStringLiteral("%1 min break started on the computer.").arg(pushMinutes),
                                       QStringLiteral("wrenfield://open")});
    b_.persist();
    keepAwake(true);
    render();

    // The watch buzzes at the start; that reminder is removed two minutes later.
    reminders_.scheduleStart(t.addSecs(2), QStringLiteral("%1 · until %2").arg(title, shortTime(end, cal)));
    reminders_.scheduleEnd(end, endTitle, prefix);
}

void AppDelegate::closeInterruptedBreakStart() {
    const std::optional<QDateTime> at = b_.breakStartingAt();
    if (!at) return;
    // The machine state was saved after the mark: the break started (and may still run).
    if (traitsOf(b_.stage()).inBreak) {
        b_.persist();
        return;
    }
    QList<Done> history = b_.history();
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        Done &d = history[i];
        if (d.at.toSecsSinceEpoch() != at->toSecsSinceEpoch() || d.completed || d.skipped.value_or(false)) continue;
        d.skipped = true;
        b_.setHistory(history);
        b_.saveHistory();
        std::fprintf(stderr,
                     "wrenfield: the break begun at %s was cut off before it started; its record is closed as "
                     "skipped\n",
                     qPrintable(shortTime(*at, b_.cal())));
        break;
    }
    b_.persist();
}

void AppDelegate::markLast(bool didIt) {
    const QDateTime t = now();
    const QString note = b_.note().trimmed();
    const std::optional<qint64> mess = b_.mess();

    QList<Done> history = b_.history();
    if (const qsizetype last = runningRecord(history, b_.act()); last >= 0) {
        Done &d = history[last];
        d.completed = didIt;
        if (!note.isEmpty()) d.note = note;
        if (mess) d.mess = mess;
        if (didIt && !d.mins) d.mins = qMax<qint64>(0, d.at.msecsTo(qMin(t, b_.endAt()))) / 60000.0;
        b_.setHistory(history);
        b_.saveHistory();
    }

    if (b_.act() && b_.houseEventID()) {
        ding_.settleRoom(b_.houseEventID(), *b_.act(), didIt, mess);
        b_.setHouseEventID(std::nullopt);
    }
    dispatch().recordBreakFinished(b_.act(), didIt, note.isEmpty() ? std::nullopt : std::optional<QString>(note), mess,
                                   t);
    b_.setInjectedActivities(dispatch().wheelActivities(b_.catalog(), t));
    b_.setActiveBreakMin(std::nullopt);
    syncNow();
    b_.setNote(QString());
    b_.setMess(std::nullopt);
}

void AppDelegate::finishBreak(bool didIt) {
    // The check-in answers once: a second click finds the stage moved on.
    if (b_.stage() != Stage::breakDone) return;
    markLast(didIt);
    reminders_.drop();
    enterStage(Stage::workReady, Screens::hide);
    b_.setAct(std::nullopt);
    b_.persist();
    if (!b_.lock()) {
        startWork();
        return;
    }
    keepAwake(false);
    render();
    showDash();
}

void AppDelegate::finishEarly() {
    if (b_.stage() != Stage::onBreak) return;
    QList<Done> history = b_.history();
    const QDateTime t = now();
    // A lockout has no record of its own: its early end writes into none.
    if (const qsizetype last = runningRecord(history, b_.act()); last >= 0) {
        history[last].mins = history[last].at.msecsTo(t) / 60000.0;
        b_.setHistory(history);
        b_.saveHistory();
    }
    reminders_.drop();
    b_.setEndAt(t);
    enterStage(Stage::breakDone);
    b_.persist();
    render();
}

void AppDelegate::extendBreak() {
    if (b_.stage() != Stage::onBreak || !b_.act()) return;
    const QDateTime t = now();
    b_.setEndAt(qMax(t, b_.endAt()).addSecs(600));
    reminders_.dropEnd();
    if (const auto event = b_.eventID()) ding_.moveEventEnd(*event, b_.endAt());
    dispatch().recordBreakExtended(b_.endAt());
    syncNow();
    reminders_.scheduleEnd(b_.endAt(), QStringLiteral("⏰ Back to the computer (%1 +10 done)").arg(b_.act()->emoji),
                           QStringLiteral("➕ Extended. "));
    b_.persist();
    render();
}

void AppDelegate::unlock() {
    // The emergency unlock sits on the running break and its check-in only.
    if (!traitsOf(b_.stage()).inBreak) return;
    markLast(false);
    reminders_.drop();
    keepAwake(false);
    enterStage(Stage::workReady, Screens::hide);
    b_.setAct(std::nullopt);
    b_.setRemaining(b_.workLen());
    b_.persist();
    render();
}
