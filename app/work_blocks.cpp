// Work blocks and the work sessions that record time at the computer.
#include "app/app_delegate.h"

#include <cmath>

namespace {

// The title of a work session's calendar event while it runs.
const QString kWorkEventTitle = QStringLiteral("💻 At the computer");

} // namespace

void AppDelegate::startWork()
{
    const Stage st = b_.stage();
    if (st != Stage::workReady && st != Stage::workPaused)
        return;
    if (st == Stage::workReady) {
        if (const auto lock = b_.lock()) {
            showDayOff(*lock);
            return;
        }
        if (!b_.morningDone()) {
            b_.setChecks(b_.savedChecks());
            b_.setStage(Stage::morning);
            overlay().show();
            render();
            return;
        }
    }
    const double length = st == Stage::workPaused ? b_.remaining() : b_.workLen();
    b_.setEndAt(now().addMSecs(qint64(length * 1000)));
    if (!b_.openWork())
        openWorkSession();
    b_.setStage(Stage::working);
    b_.setWarned(false);
    keepAwake(true);
    b_.persist();
    render();
}

void AppDelegate::pauseWork()
{
    if (b_.stage() != Stage::working)
        return;
    if (const auto open = b_.openWork()) {
        QList<WorkSession> work = b_.work();
        work[*open].pauses += 1;
        b_.setWork(work);
        b_.saveWork();
    }
    b_.setRemaining(qMax(0.0, now().msecsTo(b_.endAt()) / 1000.0));
    b_.setStage(Stage::workPaused);
    keepAwake(false);
    b_.persist();
    render();
}

void AppDelegate::reset()
{
    hideWarning();
    microwave().resetStare();
    closeWorkSession(std::nullopt);
    dropDing();
    overlay().hide();
    keepAwake(false);
    ++spinSerial_; // a spin still turning lands nowhere
    b_.setSpinning(false);
    b_.setReelAnim(std::nullopt);
    b_.setSnoozed(false);
    b_.setStage(Stage::workReady);
    b_.setAct(std::nullopt);
    b_.setActiveBreakMin(std::nullopt);
    b_.setRemaining(b_.workLen());
    b_.persist();
    render();
}

void AppDelegate::openWorkSession()
{
    const QDateTime t = now();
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

void AppDelegate::closeWorkSession(std::optional<QDateTime> at)
{
    const auto open = b_.openWork();
    if (!open)
        return;
    QList<WorkSession> work = b_.work();
    WorkSession& s = work[*open];
    QDateTime end = at.value_or(lastActive_.addSecs(30));
    end = qMin(end, now());
    end = qMax(end, s.start.addSecs(60));
    s.end = end;

    const double minutes = s.start.msecsTo(end) / 60000.0;
    const qint64 actual = qint64(std::round(minutes));
    const qint64 over = qint64(std::round(qMax(0.0, minutes - s.planned)));
    QString title = QStringLiteral("💻 Computer · ") + Brain::hm(actual);
    if (over >= 1)
        title += QStringLiteral(" (+%1 over)").arg(over);
    QString notes = QStringLiteral("Planned %1 min, actually %2 min.").arg(qint64(std::round(s.planned))).arg(actual);
    if (s.pauses >= 1)
        notes += QStringLiteral(" Paused %1×.").arg(s.pauses);
    const std::optional<QString> eventID = s.eventID;

    b_.setWork(work);
    ding_.updateEvent(eventID, title, notes, end);
    b_.saveWork();
}

void AppDelegate::trackWork()
{
    const QDateTime t = now();
    // Without an idle counter the user counts as present: sessions then close
    // only when a break begins or the day leaves the work stages.
    const double idle = p_.idle.secondsSinceInput().value_or(0.0);
    if (idle < 60)
        lastActive_ = t;

    if (lastWorkTrack_.msecsTo(t) <= 30000)
        return;
    const auto open = b_.openWork();
    if (!open)
        return;
    lastWorkTrack_ = t;

    WorkSession s = b_.work().at(*open);
    const QDateTime planEnd = s.start.addMSecs(qint64(s.planned * 60000));
    if (!s.eventID && ding_.calendarGranted()) {
        s.eventID = ding_.workEvent(kWorkEventTitle, s.start, qMax(planEnd, t));
        QList<WorkSession> work = b_.work();
        work[*open].eventID = s.eventID;
        b_.setWork(work);
        b_.saveWork();
    }

    auto asWorking = [&] {
        if (idle > 300) {
            closeWorkSession(t.addMSecs(-qint64(idle * 1000)));
        } else if (t > planEnd && s.eventID) {
            // The session overran its plan: keep its event running a minute past now.
            ding_.updateEvent(s.eventID, std::nullopt, std::nullopt, t.addSecs(60));
        }
    };
    switch (b_.stage()) {
    case Stage::working:
    case Stage::workPaused:
        asWorking();
        break;
    case Stage::workReady:
        if (b_.isElastic() && b_.morningDone() && !b_.lock())
            asWorking();
        else
            closeWorkSession(std::nullopt);
        break;
    default:
        closeWorkSession(std::nullopt);
    }
}

void AppDelegate::setWorkMode(const QString& mode)
{
    const bool classic = mode == QLatin1String("classic");
    b_.setWorkMode(classic ? QStringLiteral("classic") : QStringLiteral("elastic"));
    hideWarning();
    microwave().resetStare();
    b_.setStareSeconds(0);
    if (classic) {
        b_.setActiveBreakMin(std::nullopt);
        if (b_.stage() == Stage::working) {
            b_.setEndAt(now().addMSecs(qint64(b_.workLen() * 1000)));
            b_.setWarned(false);
        } else if (b_.stage() == Stage::workReady) {
            b_.setRemaining(b_.workLen());
        }
    }
    b_.persist();
    render();
}

void AppDelegate::toggleWorkMode()
{
    setWorkMode(b_.isElastic() ? QStringLiteral("classic") : QStringLiteral("elastic"));
}
