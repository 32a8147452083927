// The half-second tick: every time-driven change of the day happens here or
// in an operation called from here.
#include "app/app_delegate.h"

namespace {

bool isBreakSide(Stage s)
{
    return s == Stage::choosing || s == Stage::onBreak || s == Stage::breakDone;
}

bool rollsOver(Stage s)
{
    switch (s) {
    case Stage::working:
    case Stage::workPaused:
    case Stage::choosing:
    case Stage::breakDone:
    case Stage::dayOff:
    case Stage::evening:
        return true;
    default:
        return false;
    }
}

// 05:00 local on the day of t (the hour the day machine's day begins).
QDateTime fiveToday(const Cal& cal, const QDateTime& t)
{
    return QDateTime(cal.date(t), QTime(5, 0), cal.zone()).toUTC();
}

} // namespace

bool AppDelegate::lockIsEvening() const
{
    const auto lock = b_.lock();
    return lock && lock->isEvening();
}

void AppDelegate::hideWarning()
{
    panel_->hide();
    b_.setMicrowaveWarningLeft(std::nullopt);
}

void AppDelegate::endBlock(std::optional<qint64> breakMinutes)
{
    if (lockIsEvening())
        showDayOff(DayLock::evening());
    else
        beginChoosing(breakMinutes);
}

void AppDelegate::tick()
{
    const QDateTime start = now();
    // W: whole seconds since 1970, truncated towards zero.
    const qint64 ms = start.toMSecsSinceEpoch();
    const qint64 W = ms / 1000;
    auto on = [W](qint64 n) { return W % n == 0; };
    const Cal& cal = b_.cal();

    // 1. Brief gates.
    if (on(60) && ding_.accessAsked()) {
        brief().ensureBriefing(false);
        brief().ensureEvening(false);
    }

    // 2. Seconds left until endAt, read once for the whole call.
    const double left = start.msecsTo(b_.endAt()) / 1000.0;

    // 3. Evening guard, presence tracking, household.
    eveningGuard();
    trackWork();
    if (on(60))
        refreshHousehold();

    // 4. Setup-file and run-now pickups.
    if (on(3)) {
        brief().pickUpSetupFile();
        brief().pickUpRunNow();
    }

    // 5. The brief context file.
    if (on(600) && ding_.accessAsked())
        brief().writeContext();

    // 6. Peek guard.
    if (b_.peek() && b_.stage() != peekStage_)
        closePeek();

    // 7. Morning screen upkeep.
    if (b_.stage() == Stage::morning) {
        if (on(5) && !b_.briefing())
            b_.loadBriefing();
        if (overlay().isUp()) {
            if (b_.awayUntil())
                b_.setAwayUntil(std::nullopt);
        } else if (!b_.awayUntil() || *b_.awayUntil() <= now()) {
            b_.setAwayUntil(std::nullopt);
            overlay().show();
        }
    }

    // 8. Day rollover from 05:00: a stage whose end is not today, or ended
    // before today's 05:00 (a block that ran past midnight, its wheel or its
    // check-in), is left over from the night and goes back to workReady.
    const QDateTime t = now();
    const bool fromFive = cal.hourOf(t) >= 5.0;
    if (fromFive && rollsOver(b_.stage()) && !b_.peek() && !b_.morningDone()
        && (!cal.sameDay(b_.endAt(), t) || b_.endAt() < fiveToday(cal, t))) {
        overlay().hide();
        keepAwake(false);
        b_.setStage(Stage::workReady);
        b_.setRemaining(b_.workLen());
        b_.setAct(std::nullopt);
        b_.persist();
    }

    // 9. Start of the morning check-in.
    if (fromFive && b_.stage() == Stage::workReady && !b_.peek() && b_.setupDone() && !b_.morningDone()
        && !b_.lock()) {
        b_.setChecks(b_.savedChecks());
        b_.loadBriefing();
        b_.setStage(Stage::morning);
        overlay().show();
        render();
    }

    // 10. Agent watcher readings.
    const QDateTime now2 = now();
    AgentWatcher& watcher = microwave();
    watcher.pollHardwareKeyDown(now2);
    b_.setKeystrokesPerMin(watcher.keystrokesPerMinute(now2));
    b_.setAgentState(watcher.pollAgentState(now2, false));

    // 11. Relay cadence.
    const qint64 interval = isBreakSide(b_.stage()) ? 4000 : 8000;
    if (lastSyncTick_.msecsTo(now2) >= interval) {
        lastSyncTick_ = now2;
        if (W % 32 < 4 || dispatch().hasPendingOutbox())
            syncNow();
        else
            dispatch().pollHeadAndSyncIfNeeded(guarded([this] { syncNow(); }));
    }

    // 12. Inputs of the end-of-period rules. The meeting under way is asked
    // of the calendar only by the rules that read it, not on every tick.
    const WorkMode mode = b_.workModeEnum();

    if (mode == WorkMode::elastic) {
        // 13. The agent watcher decides.
        const Stage st = b_.stage();
        const bool eligible = (st == Stage::workReady || st == Stage::working) && b_.morningDone() && !b_.lock();
        if (eligible && b_.keystrokesPerMin() >= AgentWatcher::steeringKeystrokesPerMinThreshold && !b_.openWork())
            openWorkSession();
        if (b_.snoozed() && b_.stage() == Stage::working) {
            if (left <= 0) {
                b_.setSnoozed(false);
                hideWarning();
                endBlock(AgentWatcher::clampRunway(b_.agentState().estimatedRunwayMinutes));
            }
        } else {
            const bool inMeeting = ding_.meetingNow().has_value();
            const bool watching = watcher.watchingSurface();
            const MicrowaveDecision d = watcher.evaluate(now2, mode, eligible, inMeeting, b_.agentState(), watching);
            switch (d.kind) {
            case MicrowaveDecision::Kind::idle:
                b_.setStareSeconds(d.stareSeconds);
                if (b_.microwaveWarningLeft())
                    hideWarning();
                break;
            case MicrowaveDecision::Kind::warning: {
                b_.setStareSeconds(d.stareSeconds);
                const auto shown = b_.microwaveWarningLeft();
                if (!shown)
                    sound(QStringLiteral("Tink"));
                if (!shown || *shown != d.secondsLeft) {
                    b_.setMicrowaveWarningLeft(d.secondsLeft);
                    panel_->show(d.headline, d.subline, int(d.secondsLeft));
                }
                break;
            }
            case MicrowaveDecision::Kind::triggerBreak:
                b_.setStareSeconds(0);
                hideWarning();
                beginChoosing(d.breakMinutes);
                break;
            }
        }
    } else {
        // 14. The fixed block length decides.
        if (b_.microwaveWarningLeft())
            hideWarning();
        b_.setStareSeconds(0);
        if (b_.stage() == Stage::working) {
            const double threshold = qMin(b_.workLen() * 0.1, 30.0);
            if (!b_.warned() && left > 0 && left <= threshold) {
                b_.setWarned(true);
                sound(QStringLiteral("Ping"));
                flashUntil_ = now().addMSecs(qint64(threshold * 1000));
            }
            if (left <= 0) {
                if (const auto meeting = b_.lock() ? std::nullopt : ding_.meetingNow()) {
                    // Never break into a meeting: push the end past it.
                    b_.setEndAt(meeting->end.addSecs(60));
                    b_.setWarned(true);
                    b_.persist();
                    render();
                    return;
                }
                endBlock(std::nullopt);
            }
        }
    }

    // 15. Break end.
    if (b_.stage() == Stage::onBreak && left <= 0) {
        b_.setStage(Stage::breakDone);
        b_.persist();
        sound(QStringLiteral("Hero"));
        overlay().show();
    }

    // 16. Status item.
    render();
}
