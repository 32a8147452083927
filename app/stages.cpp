// The morning check-in, the day-off and evening screens, and the morning peek.
#include "app/app_delegate.h"
#include "app/stage_traits.h"

void AppDelegate::eveningGuard() {
    // Runs on every tick: the day lock is worked out only in the two stages
    // where it decides something.
    if (b_.stage() == Stage::evening) {
        // An evening screen stays up only while the lock is still an evening one; otherwise the
        // stage falls back to workReady.
        if (lockIsEvening()) {
            refreshEvening();
            return;
        }
        enterStage(Stage::workReady, Screens::hide);
        render();
        return;
    }
    // The screen comes up from workReady alone, so a running block or break is not cut short here;
    // endBlock checks the lock when a block ends.
    if (b_.stage() != Stage::workReady || !b_.eveningLock() || !b_.setupDone() || !lockIsEvening()) return;
    // An unlock given by eveningUnlock or sendToPhoneAndCloseUp holds the screen back until its
    // time has passed.
    if (const auto until = b_.eveUnlockedUntil(); until && *until > now()) return;
    refreshEvening();
    enterStage(Stage::evening, Screens::show);
    render();
}

void AppDelegate::refreshEvening() {
    b_.setEveNow(std::nullopt);
    b_.setEveNext(std::nullopt);
}

void AppDelegate::showDayOff(const DayLock &reason) {
    b_.setDayOffReason(reason);
    keepAwake(false);
    enterStage(Stage::dayOff, Screens::show);
    render();
}

void AppDelegate::closeDay() {
    enterStage(Stage::workReady, Screens::hide);
    b_.persist();
    render();
}

void AppDelegate::overrideDay() {
    // Set before startWork, so the override is already in place when the work block begins.
    b_.setOverridden(true);
    enterStage(Stage::workReady, Screens::hide);
    startWork();
}

void AppDelegate::sendToPhoneAndCloseUp() {
    const QDateTime t = now();
    const QList<RadarMission> ideas = dispatch().radarMissions(t, 3);
    QStringList parts;
    for (const RadarMission &m : ideas) parts << m.emoji + QLatin1Char(' ') + m.title;
    const QString body = parts.isEmpty() ? QStringLiteral("Step away from the laptop and enjoy the rest of your day.")
                                         : parts.join(QStringLiteral(" · "));
    // Worked out before enterStage below changes the stage, which is one of the three signs of an
    // evening. Any one of them is enough for the evening title.
    const bool evening = b_.stage() == Stage::evening || b_.dayOffReason().isEvening() || lockIsEvening();
    const QString title =
        evening ? QStringLiteral("🌙 Tonight · On Your Radar") : QStringLiteral("🌲 Reset Day · On Your Radar");
    dispatch().sendPush(PhonePushAlert{title, body, QStringLiteral("dunlo://fogmap")});
    syncNow();
    // Until the next day starts: its real start, also on a clock-change day.
    const Cal &cal = b_.cal();
    // The calendar supplies the start of the next date, because adding 24 hours would miss it by
    // an hour when the clocks change. Until then eveningGuard leaves workReady alone.
    b_.setEveUnlockedUntil(cal.startOfDate(cal.date(t).addDays(1)));
    enterStage(Stage::workReady, Screens::hide);
    b_.persist();
    render();
}

void AppDelegate::eveningUnlock() {
    // Ten minutes. After that, a tick that finds workReady and the evening lock still on brings
    // the screen back through eveningGuard.
    b_.setEveUnlockedUntil(now().addSecs(600));
    enterStage(Stage::workReady, Screens::hide);
    render();
}

void AppDelegate::lookAway() {
    // Five units, taken as seconds and stored in milliseconds. During the morning stage,
    // keepMorningScreen shows the overlay again once this time has passed, or clears it if the
    // overlay is already up.
    b_.setAwayUntil(now().addMSecs(qint64(5 * b_.unit() * 1000)));
    overlay().hide();
    render();
}

void AppDelegate::morningPassed() {
    if (b_.stage() != Stage::morning) return;
    // Read before the stage changes and work starts, so the choice to open the dashboard rests on
    // the list as the check-in left it.
    const bool itemsLeft = b_.checksLeft() > 0;
    b_.setMorningDone(true);
    b_.setAwayUntil(std::nullopt);
    enterStage(Stage::workReady, Screens::hide);
    startWork();
    if (itemsLeft) showDash();
}

void AppDelegate::showMorningAgain() {
    if (b_.stage() == Stage::morning) {
        overlay().show();
        return;
    }
    showChecks(b_.savedChecks());
    b_.loadBriefing();
    // guardPeek compares this with the current stage on each tick and closes the peek when they
    // differ. While a peek is set, rollOver and startMorningCheckIn do nothing.
    peekStage_ = b_.stage();
    b_.setPeek(MorningPeek::review);
    overlay().show();
    render();
}

void AppDelegate::previewMorning() {
    if (b_.stage() == Stage::morning) {
        overlay().show();
        return;
    }
    b_.loadBriefing();
    peekStage_ = b_.stage();
    b_.setPeek(MorningPeek::preview);
    // The preview shows an empty list; closePeek puts the saved checks back.
    showChecks({});
    overlay().show();
    render();
}

void AppDelegate::closePeek() {
    if (!b_.peek()) return;
    showChecks(b_.savedChecks());
    b_.setPeek(std::nullopt);
    // Judged by the stage as it is now, since guardPeek gets here after the stage has changed
    // under the peek.
    if (traitsOf(b_.stage()).ownsScreens())
        overlay().show();
    else
        overlay().hide();
    render();
}
