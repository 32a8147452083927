// Work blocks and the work sessions that record time at the computer.
#include "app/app_delegate.h"

// Begins a fresh block or resumes a paused one. The lock and morning checks apply only to a fresh
// block, and either one ends the call before a block or session starts.
void AppDelegate::startWork() {
    const Stage st = b_.stage();
    if (st != Stage::workReady && st != Stage::workPaused) return;
    if (st == Stage::workReady) {
        if (const auto lock = b_.lock()) {
            showDayOff(*lock);
            return;
        }
        if (!b_.morningDone()) {
            showChecks(b_.savedChecks());
            enterStage(Stage::morning, Screens::show);
            render();
            return;
        }
    }
    const double length = st == Stage::workPaused ? b_.remaining() : b_.workLen();
    b_.setEndAt(now().addMSecs(qint64(length * 1000)));
    // A session still open from before the pause carries on; if it was closed meanwhile, a new one
    // begins.
    if (!b_.openWork()) openWorkSession();
    enterStage(Stage::working);
    b_.setWarned(false);
    keepAwake(true);
    b_.persist();
    render();
}

void AppDelegate::pauseWork() {
    if (b_.stage() != Stage::working) return;
    if (const auto open = b_.openWork()) {
        QList<WorkSession> work = b_.work();
        work[*open].pauses += 1;
        b_.setWork(work);
        b_.saveWork();
    }
    // Seconds left, which startWork() turns back into an end time: 90,500 ms to go is kept as
    // 90.5. A block already past its end keeps 0, not a negative length.
    b_.setRemaining(qMax(0.0, now().msecsTo(b_.endAt()) / 1000.0));
    enterStage(Stage::workPaused);
    keepAwake(false);
    b_.persist();
    render();
}

void AppDelegate::reset() {
    hideWarning();
    microwave().resetStare();
    closeWorkSession(std::nullopt);
    reminders_.drop();
    keepAwake(false);
    spins_.supersede();  // a spin still turning lands nowhere
    b_.setSpinning(false);
    b_.setReelAnim(std::nullopt);
    b_.setSnoozed(false);
    enterStage(Stage::workReady, Screens::hide);
    b_.setAct(std::nullopt);
    b_.setActiveBreakMin(std::nullopt);
    b_.setRemaining(b_.workLen());
    b_.persist();
    render();
}

// Any value but "classic" selects elastic. Choosing classic while working restarts the block at
// its full length from now, even if classic was already set; a paused block keeps its remaining
// time. Choosing elastic leaves the end time alone.
void AppDelegate::setWorkMode(const QString &mode) {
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

void AppDelegate::toggleWorkMode() {
    setWorkMode(b_.isElastic() ? QStringLiteral("classic") : QStringLiteral("elastic"));
}
