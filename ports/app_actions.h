#pragma once

#include "ports/calendar_bridge.h"
#include "ports/relay_client.h"
#include "engine/records.h"

#include <QString>

#include <cmath>
#include <functional>
#include <optional>

class Brain;
class DayEditor;

// What the break screens, the workspace and the windows ask of the
// controller. Each action runs on the main thread, returns nothing and does
// nothing when its preconditions do not hold. Views read the day from
// brain() and send every user action here; the few fields a view writes
// itself go through dayEditor().
class AppActions {
public:
    virtual ~AppActions() = default;

    // The one day model, to read and observe.
    virtual const Brain &brain() const = 0;
    // The manual picker's choice and the check-in's note and room state.
    virtual DayEditor &dayEditor() = 0;

    // --- work blocks ---
    virtual void startWork() = 0;       // start or resume a block (or the morning / day-off screen instead)
    virtual void pauseWork() = 0;       // pause the running block
    virtual void reset() = 0;           // drop back to a fresh block, abandoning a break or spin
    virtual void toggleWorkMode() = 0;  // elastic <-> classic
    virtual void setWorkMode(const QString &mode) = 0;  // "classic", anything else is elastic

    // --- the wheel ---
    virtual void breakNow() = 0;         // take a break now (the wheel opens)
    virtual void spin(bool reroll) = 0;  // draw and spin; reroll uses one of the two rerolls
    virtual void alreadyDone() = 0;      // the landed chore is already done: log it, spin again
    virtual void snooze() = 0;           // one more minute of work, once per break

    // --- the break ---
    virtual void goBreak() = 0;                // start the break for brain().act
    virtual void finishEarly() = 0;            // end the running break now (to the check-in)
    virtual void extendBreak() = 0;            // ten more minutes
    virtual void unlock() = 0;                 // emergency unlock: abandon the break, no new block
    virtual void finishBreak(bool didIt) = 0;  // the check-in's answer; starts the next block

    // --- morning, day off, evening ---
    virtual void morningPassed() = 0;          // "Start Workday" / skip
    virtual void lookAway() = 0;               // hide the morning screen for 5 program minutes
    virtual void showMorningAgain() = 0;       // today's morning screen as a review
    virtual void previewMorning() = 0;         // tomorrow's morning screen ahead
    virtual void closePeek() = 0;              // close a review or preview
    virtual void closeDay() = 0;               // day-off screen: close the window
    virtual void overrideDay() = 0;            // day-off screen: work anyway today
    virtual void sendToPhoneAndCloseUp() = 0;  // push tonight's ideas, close the screen for the day
    virtual void eveningUnlock() = 0;          // evening screen: ten minutes of laptop

    // --- windows and the rest ---
    virtual void showOverlay() = 0;       // bring the break screens back
    virtual void showDash() = 0;          // the workspace window
    virtual void showHouse() = 0;         // the household rooms window
    virtual void showSettings() = 0;      // the settings window
    virtual void showWelcome() = 0;       // the first-run window
    virtual void finishSetup() = 0;       // end the first-run setup, open the workspace
    virtual void settingsChanged() = 0;   // a schedule setting changed
    virtual void syncNow() = 0;           // one relay round (reloads the brief first)
    virtual void rewriteBriefing() = 0;   // run the morning brief script now
    virtual void rewriteEvening() = 0;    // run the evening brief script now
    virtual void copyBriefRequest() = 0;  // brief request for a chat AI to the clipboard
    virtual void pasteBrief() = 0;        // the clipboard as today's brief
    // --- the settings window ---
    virtual void testDing() = 0;              // a reminder ding a minute from now, with its outcome
    virtual void editAllow() = 0;             // the focus guard's allow list, opened for editing
    virtual bool guardAvailable() const = 0;  // the focus guard can work in this session (X11)
    virtual void refreshHousehold() = 0;      // the other members' room visits, read again

    // --- what the day screens read (at the clock's now) ---
    // A day's calendar events, listed off the UI thread, with what the list
    // lacks of each calendar: `listed` runs later on it (at once when there is
    // nothing to list).
    using DayListed = std::function<void(const DayList &)>;
    virtual void listDay(int dayOffset, DayListed listed) = 0;
    virtual QList<RadarMission> radarMissions(int limit) = 0;  // up to `limit` ideas for tonight
    virtual bool hasLiveAudibles() = 0;                        // the phone sent missions still live
    virtual std::optional<QString> briefScript() const = 0;    // the path of "brief.sh" when it exists
    virtual bool eveningRunning() const = 0;                   // the evening brief run is going
    // --- what the workspace reads (at the clock's now) ---
    virtual std::optional<Meeting> nextMeeting(const QDateTime &before) = 0;  // the next meeting starting before
    // The phone is in step: the relay's address and token resolve now, a full
    // sync with them went well, and no sync or head check failed since.
    virtual bool phoneSynced() = 0;

    // Seconds as "m:ss": rounded up to whole seconds, negative as 0, minutes unbounded.
    static QString fmt(double seconds) {
        if (!std::isfinite(seconds)) seconds = 0;
        const qint64 s = qMax<qint64>(0, qint64(std::ceil(seconds)));
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    }
};
