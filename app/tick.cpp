// The half-second tick: every time-driven change of the day happens here or
// in an operation called from here.
#include "app/agent_reading.h"
#include "app/app_delegate.h"
#include "app/stage_traits.h"

#include <utility>

namespace {

// 05:00 local on the day of t (the hour the day machine's day begins).
QDateTime fiveToday(const Cal &cal, const QDateTime &t) {
    return QDateTime(cal.date(t), QTime(5, 0), cal.zone()).toUTC();
}

}  // namespace

bool AppDelegate::lockIsEvening() const {
    const auto lock = b_.lock();
    return lock && lock->isEvening();
}

void AppDelegate::hideWarning() {
    panel_->hide();
    b_.setMicrowaveWarningLeft(std::nullopt);
}

void AppDelegate::endBlock(std::optional<qint64> breakMinutes) {
    if (lockIsEvening())
        showDayOff(DayLock::evening());
    else
        beginChoosing(breakMinutes);
}

void AppDelegate::tick() {
    const QDateTime start = now();
    // W: whole seconds since 1970, truncated towards zero.
    const qint64 W = start.toMSecsSinceEpoch() / 1000;
    auto on = [W](qint64 n) { return W % n == 0; };

    if (on(60)) briefGates();
    // Seconds left until endAt, read once for the whole call.
    const double left = start.msecsTo(b_.endAt()) / 1000.0;
    eveningGuard();
    sessions_.track();
    if (on(60)) refreshHousehold();
    // Two ticks fall in each second: the context is written at the first of the 600th.
    briefPickUps(on(3), on(600) && std::exchange(contextSecond_, W) != W);
    guardPeek();
    keepMorningScreen(on(5));
    rollOver();
    startMorningCheckIn();
    const QDateTime at = now();
    readAgents(at);
    relayStep(at);
    const bool goOn = b_.workModeEnum() == WorkMode::elastic ? elasticBlockEnd(left, at) : classicBlockEnd(left);
    if (!goOn) return;
    breakEnd(left);
    render();
}

void AppDelegate::briefGates() {
    if (!ding_.accessAsked()) return;
    brief().ensureBriefing(false);
    brief().ensureEvening(false);
}

void AppDelegate::briefPickUps(bool setupSecond, bool contextSecond) {
    if (setupSecond) {
        brief().pickUpSetupFile();
        brief().pickUpRunNow();
    }
    if (contextSecond && ding_.accessAsked()) brief().writeContext();
}

void AppDelegate::guardPeek() {
    if (b_.peek() && b_.stage() != peekStage_) closePeek();
}

void AppDelegate::keepMorningScreen(bool briefSecond) {
    if (b_.stage() != Stage::morning) return;
    if (briefSecond && !b_.briefing()) b_.loadBriefing();
    if (overlay().isUp()) {
        if (b_.awayUntil()) b_.setAwayUntil(std::nullopt);
    } else if (!b_.awayUntil() || *b_.awayUntil() <= now()) {
        b_.setAwayUntil(std::nullopt);
        overlay().show();
    }
}

void AppDelegate::rollOver() {
    // From 05:00, a stage whose end is not today, or ended before today's
    // 05:00 (a block that ran past midnight, its wheel or its check-in), is
    // left over from the night and goes back to workReady.
    const Cal &cal = b_.cal();
    const QDateTime t = now();
    if (traitsOf(b_.stage()).rollsOver && cal.hourOf(t) >= 5.0 && !b_.peek() && !b_.morningDone() &&
        (!cal.sameDay(b_.endAt(), t) || b_.endAt() < fiveToday(cal, t))) {
        keepAwake(false);
        enterStage(Stage::workReady, Screens::hide);
        b_.setRemaining(b_.workLen());
        b_.setAct(std::nullopt);
        b_.persist();
    }
}

void AppDelegate::startMorningCheckIn() {
    if (b_.stage() == Stage::workReady && b_.cal().hourOf(now()) >= 5.0 && !b_.peek() && b_.setupDone() &&
        !b_.morningDone() && !b_.lock()) {
        showChecks(b_.savedChecks());
        b_.loadBriefing();
        enterStage(Stage::morning, Screens::show);
        render();
    }
}

void AppDelegate::readAgents(const QDateTime &at) {
    AgentWatcher &watcher = microwave();
    watcher.pollHardwareKeyDown(at);
    b_.setKeystrokesPerMin(watcher.keystrokesPerMinute(at));
    // A fresh probe every two seconds dates the same reading anew: the day
    // model (and every view of it) hears only of a change of what it says.
    agentReading_ = watcher.pollAgentState(at, false);
    if (!sameAgentReading(b_.agentState(), *agentReading_)) b_.setAgentState(*agentReading_);
}

void AppDelegate::relayStep(const QDateTime &at) {
    const RelayCadence::Step step = relayCadence_.step(at, traitsOf(b_.stage()).breakSide);
    if (step == RelayCadence::Step::none) return;
    if (step == RelayCadence::Step::fullSync || dispatch().hasPendingOutbox()) {
        relayCadence_.fullSyncRan(at);
        syncNow();
        return;
    }
    dispatch().pollHeadAndSyncIfNeeded(guarded([this] {
        relayCadence_.fullSyncRan(now());
        syncNow();
    }));
}

bool AppDelegate::elasticBlockEnd(double left, const QDateTime &at) {
    // The agent watcher decides.
    const StageTraits &st = traitsOf(b_.stage());
    const bool eligible = st.agentCanTrigger && b_.morningDone() && !b_.lock();
    if (eligible && b_.keystrokesPerMin() >= AgentWatcher::steeringKeystrokesPerMinThreshold && !b_.openWork())
        openWorkSession();
    if (b_.snoozed() && traitsOf(b_.stage()).timeUp == StageTraits::TimeUp::block) {
        if (left <= 0) {
            b_.setSnoozed(false);
            hideWarning();
            endBlock(AgentWatcher::clampRunway(b_.agentState().estimatedRunwayMinutes));
        }
        return true;
    }
    AgentWatcher &watcher = microwave();
    const bool inMeeting = ding_.meetingNow().has_value();
    const bool watching = watcher.watchingSurface();
    const MicrowaveDecision d = watcher.evaluate(at, WorkMode::elastic, eligible, inMeeting, b_.agentState(), watching);
    switch (d.kind) {
        case MicrowaveDecision::Kind::idle:
            b_.setStareSeconds(d.stareSeconds);
            if (b_.microwaveWarningLeft()) hideWarning();
            break;
        case MicrowaveDecision::Kind::warning: {
            b_.setStareSeconds(d.stareSeconds);
            const auto shown = b_.microwaveWarningLeft();
            if (!shown) sound(QStringLiteral("Tink"));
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
    return true;
}

bool AppDelegate::classicBlockEnd(double left) {
    // The fixed block length decides.
    if (b_.microwaveWarningLeft()) hideWarning();
    b_.setStareSeconds(0);
    if (traitsOf(b_.stage()).timeUp != StageTraits::TimeUp::block) return true;
    if (BlockTimer::wrapUpDue(b_.warned(), left, b_.workLen())) {
        b_.setWarned(true);
        sound(QStringLiteral("Ping"));
        blockTimer_.flash(now().addMSecs(qint64(BlockTimer::wrapUpLead(b_.workLen()) * 1000)));
    }
    if (left > 0) return true;
    // Never break into a meeting not known yet (the first moments after the
    // calendar access is granted): the block ends once the meetings are listed.
    if (!b_.lock() && !ding_.meetingsKnown()) return true;
    if (const auto meeting = b_.lock() ? std::nullopt : ding_.meetingNow()) {
        // Never break into a meeting: push the end past it.
        b_.setEndAt(meeting->end.addSecs(60));
        b_.setWarned(true);
        b_.persist();
        render();
        return false;
    }
    endBlock(std::nullopt);
    return true;
}

void AppDelegate::breakEnd(double left) {
    if (traitsOf(b_.stage()).timeUp == StageTraits::TimeUp::brk && left <= 0) {
        enterStage(Stage::breakDone, Screens::show);
        b_.persist();
    }
}
