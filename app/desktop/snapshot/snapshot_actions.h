/*
 * Stands in for the app's controller while a snapshot is drawn. Commands only append their name to
 * `calls`, while reads are answered from public fields that the caller fills before the view is
 * built, or with fixed values. The Brain is the exception: views get the real one for reading and,
 * through dayEditor(), for editing, so an edit made that way does change it and leaves no entry in
 * `calls`.
 */
#pragma once
// The controller's actions as the snapshot mode sees them: recorded, never acted on.

#include "ports/app_actions.h"
#include "model/brain.h"

#include <QStringList>

// A command added to AppActions as pure virtual needs an override here too, or this class can no
// longer be created.
class SnapshotActions final : public AppActions {
public:
    // The Brain is borrowed, not owned, and must outlive this object.
    explicit SnapshotActions(Brain &b) : b_(b) {}
    const Brain &brain() const override { return b_; }
    DayEditor &dayEditor() override { return b_; }
    // Names in the order of the calls, repeats included. Arguments are dropped, so spin(true) and
    // spin(false) both leave "spin".
    QStringList calls;

    void startWork() override { calls << QStringLiteral("startWork"); }
    void pauseWork() override { calls << QStringLiteral("pauseWork"); }
    void reset() override { calls << QStringLiteral("reset"); }
    void toggleWorkMode() override { calls << QStringLiteral("toggleWorkMode"); }
    void setWorkMode(const QString &) override { calls << QStringLiteral("setWorkMode"); }
    void breakNow() override { calls << QStringLiteral("breakNow"); }
    void spin(bool) override { calls << QStringLiteral("spin"); }
    void alreadyDone() override { calls << QStringLiteral("alreadyDone"); }
    void snooze() override { calls << QStringLiteral("snooze"); }
    void goBreak() override { calls << QStringLiteral("goBreak"); }
    void finishEarly() override { calls << QStringLiteral("finishEarly"); }
    void extendBreak() override { calls << QStringLiteral("extendBreak"); }
    void unlock() override { calls << QStringLiteral("unlock"); }
    void finishBreak(bool) override { calls << QStringLiteral("finishBreak"); }
    void morningPassed() override { calls << QStringLiteral("morningPassed"); }
    void lookAway() override { calls << QStringLiteral("lookAway"); }
    void showMorningAgain() override { calls << QStringLiteral("showMorningAgain"); }
    void previewMorning() override { calls << QStringLiteral("previewMorning"); }
    void closePeek() override { calls << QStringLiteral("closePeek"); }
    void closeDay() override { calls << QStringLiteral("closeDay"); }
    void overrideDay() override { calls << QStringLiteral("overrideDay"); }
    void sendToPhoneAndCloseUp() override { calls << QStringLiteral("sendToPhoneAndCloseUp"); }
    void eveningUnlock() override { calls << QStringLiteral("eveningUnlock"); }
    void showOverlay() override { calls << QStringLiteral("showOverlay"); }
    void showDash() override { calls << QStringLiteral("showDash"); }
    void showHouse() override { calls << QStringLiteral("showHouse"); }
    void showSettings() override { calls << QStringLiteral("showSettings"); }
    void showWelcome() override { calls << QStringLiteral("showWelcome"); }
    void finishSetup() override { calls << QStringLiteral("finishSetup"); }
    void settingsChanged() override { calls << QStringLiteral("settingsChanged"); }
    void syncNow() override { calls << QStringLiteral("syncNow"); }
    void rewriteBriefing() override { calls << QStringLiteral("rewriteBriefing"); }
    void rewriteEvening() override { calls << QStringLiteral("rewriteEvening"); }
    void copyBriefRequest() override { calls << QStringLiteral("copyBriefRequest"); }
    void pasteBrief() override { calls << QStringLiteral("pasteBrief"); }
    void testDing() override { calls << QStringLiteral("testDing"); }
    void editAllow() override { calls << QStringLiteral("editAllow"); }
    // A fixed answer, so views draw the state in which the guard can be used, whatever the machine
    // offers.
    bool guardAvailable() const override { return true; }
    void refreshHousehold() override { calls << QStringLiteral("refreshHousehold"); }

    // Staged answers of the reads.
    QMap<int, QList<DayEvent>> events;
    // Empty unless the caller fills it, and radarMissions() then returns an empty list.
    QList<RadarMission> ideas;
    bool liveAudibles = false;
    std::optional<QString> script;
    bool evening = false;
    // The answer comes before this call returns, so a view that lists a day while it is being
    // built already has the events in the picture. A day with nothing staged gives an empty list,
    // and an empty callback is skipped.
    void listDay(int dayOffset, DayListed listed) override {
        if (listed) listed(DayList{events.value(dayOffset), {}});
    }
    // A negative length would make mid() return the whole list, so the limit is raised to 0 first:
    // with five ideas a limit of 4 gives four, and -1 gives none.
    QList<RadarMission> radarMissions(int limit) override { return ideas.mid(0, qMax(0, limit)); }
    bool hasLiveAudibles() override { return liveAudibles; }
    std::optional<QString> briefScript() const override { return script; }
    bool eveningRunning() const override { return evening; }
    // No meeting is ever reported, even when `events` holds some; the two are not linked.
    std::optional<Meeting> nextMeeting(const QDateTime &) override { return std::nullopt; }
    bool phoneSynced() override { return false; }

private:
    Brain &b_;
};
