/*
 * Stands in for the controller behind a view. A command goes through note(), which logs its name
 * and then runs the test's hook, while the reads answer from staged fields and log no name. Day
 * lists take a separate path, because their answer arrives through a callback: from a real bridge,
 * from a held queue, or at once. The model is borrowed, so it has to outlive this object.
 */
#pragma once

#include "ports/app_actions.h"
#include "model/brain.h"

#include <QStringList>

#include <functional>

// Records every action a view sends, by name ("spin(true)", "finishBreak(false)").
// brain() and dayEditor() are the model given at construction; a test that needs an
// action to change the day sets `onAction`.
class FakeAppActions final : public AppActions {
public:
    // Without a model the object still records commands, but brain() and dayEditor() dereference
    // the pointer, so a test that reaches either must pass one.
    explicit FakeAppActions(Brain *brain = nullptr) : brain_(brain) {}

    const Brain &brain() const override { return *brain_; }
    DayEditor &dayEditor() override { return *brain_; }

    void startWork() override { note("startWork"); }
    void pauseWork() override { note("pauseWork"); }
    void reset() override { note("reset"); }
    void toggleWorkMode() override { note("toggleWorkMode"); }
    void setWorkMode(const QString &mode) override { note("setWorkMode(" + mode + ")"); }
    void breakNow() override { note("breakNow"); }
    void spin(bool reroll) override { note(reroll ? "spin(true)" : "spin(false)"); }
    void alreadyDone() override { note("alreadyDone"); }
    void snooze() override { note("snooze"); }
    void goBreak() override { note("goBreak"); }
    void finishEarly() override { note("finishEarly"); }
    void extendBreak() override { note("extendBreak"); }
    void unlock() override { note("unlock"); }
    void finishBreak(bool didIt) override { note(didIt ? "finishBreak(true)" : "finishBreak(false)"); }
    void morningPassed() override { note("morningPassed"); }
    void lookAway() override { note("lookAway"); }
    void showMorningAgain() override { note("showMorningAgain"); }
    void previewMorning() override { note("previewMorning"); }
    void closePeek() override { note("closePeek"); }
    void closeDay() override { note("closeDay"); }
    void overrideDay() override { note("overrideDay"); }
    void sendToPhoneAndCloseUp() override { note("sendToPhoneAndCloseUp"); }
    void eveningUnlock() override { note("eveningUnlock"); }
    void showOverlay() override { note("showOverlay"); }
    void showDash() override { note("showDash"); }
    void showHouse() override { note("showHouse"); }
    void showSettings() override { note("showSettings"); }
    void showWelcome() override { note("showWelcome"); }
    void finishSetup() override { note("finishSetup"); }
    void settingsChanged() override { note("settingsChanged"); }
    void syncNow() override { note("syncNow"); }
    void rewriteBriefing() override { note("rewriteBriefing"); }
    void rewriteEvening() override { note("rewriteEvening"); }
    void copyBriefRequest() override { note("copyBriefRequest"); }
    void pasteBrief() override { note("pasteBrief"); }
    void testDing() override { note("testDing"); }
    void editAllow() override { note("editAllow"); }
    bool guardAvailable() const override { return guardWorks; }
    void refreshHousehold() override { note("refreshHousehold"); }

    // Staged answers of the reads.
    QMap<int, QList<DayEvent>> events;
    QList<RadarMission> ideas;
    bool liveAudibles = false;
    std::optional<QString> script;
    bool evening = false;
    std::optional<Meeting> meeting;  // nextMeeting() gives it when it starts before the asked end
    bool synced = false;  // phoneSynced()
    bool guardWorks = true;  // guardAvailable()
    // A day's events are answered at once from `events`; with `holdDays` set,
    // held until answerDays(); with `calendar` set, asked of it (a real bridge).
    bool holdDays = false;
    QList<std::pair<int, DayListed>> heldDays;
    std::function<void(int dayOffset, DayListed listed)> calendar;
    // `calendar` wins over `holdDays`, so a test that sets both never fills the queue. daysAsked
    // counts the request on all three routes.
    void listDay(int dayOffset, DayListed listed) override {
        ++daysAsked;
        if (calendar)
            calendar(dayOffset, std::move(listed));
        else if (holdDays)
            heldDays.append({dayOffset, std::move(listed)});
        else if (listed)
            listed(DayList{events.value(dayOffset), lacks.value(dayOffset)});
    }
    // The held askers get `events` as they are now.
    void answerDays() {
        // The queue is emptied before the first callback runs. A callback that asks for a day
        // again while `holdDays` is set therefore joins a fresh queue and waits for the next
        // answerDays(), instead of changing the list being walked.
        for (auto &[day, listed] : std::exchange(heldDays, {}))
            if (listed) listed(DayList{events.value(day), lacks.value(day)});
    }
    QMap<int, QList<LeftOutEvents>> lacks;  // what a day's list lacks, by day
    int daysAsked = 0;
    // A negative length would make mid() return the whole list, so the limit is clamped to 0. With
    // three ideas, a limit of 2 gives the first two and -1 gives none.
    QList<RadarMission> radarMissions(int limit) override { return ideas.mid(0, qMax(0, limit)); }
    bool hasLiveAudibles() override { return liveAudibles; }
    std::optional<QString> briefScript() const override { return script; }
    bool eveningRunning() const override { return evening; }
    std::optional<Meeting> nextMeeting(const QDateTime &before) override {
        // The bound is strict: a meeting at 10:00 is not given for `before` 10:00, but is for
        // 10:01. There is no lower bound, so a staged meeting that has already started is still
        // given.
        if (meeting && meeting->start < before) return meeting;
        return std::nullopt;
    }
    bool phoneSynced() override { return synced; }

    // Matches the whole entry, arguments included: after spin(true), count("spin(true)") is 1 and
    // count("spin") is 0.
    int count(const QString &action) const { return int(calls.count(action)); }

    QStringList calls;
    std::function<void(const QString &)> onAction;

private:
    void note(const QString &action) {
        // Logged before the hook runs, so `onAction` already finds this action in `calls`.
        calls << action;
        if (onAction) onAction(action);
    }
    Brain *brain_;
};
