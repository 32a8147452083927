/*
 * Lets the program run on ports that have no working implementation, by answering queries with the
 * value for "nothing there": false, zero, an empty list or no value. The shared base prints the
 * notice from its constructor, so making an object reports the gap and later calls stay silent.
 * Commands do nothing, but the calls for calendar access, a reminder or a mailbox exchange run
 * their callback before they return, so the caller's next step still happens. Only the overlay and
 * the calendar keep state, one flag each, for the life of the object.
 */
#pragma once

// Stand-ins for neighbours whose real implementation is not part of the
// program yet. Each says so once, on stderr, when it is made, and otherwise
// does nothing: no access, no events, no meetings, no relay, no agents.

#include "ports/agent_watcher.h"
#include "ports/app_windows.h"
#include "ports/break_overlay.h"
#include "ports/brief_writer.h"
#include "ports/calendar_bridge.h"
#include "ports/focus_guard.h"
#include "ports/relay_client.h"
#include "ports/shared_settings.h"
#include "ports/status_item.h"
#include "ports/system_events.h"
#include "ports/test_modes.h"
#include "ports/warning_panel.h"

#include <cstdio>

// Meant only as a base: the protected constructor stops anyone from making one alone, and the
// classes below inherit it privately, so outside code sees just the port.
class NotBuiltYet {
protected:
    // Both texts must be non-null and are read only during the call. The focus guard, for one,
    // prints "wrenfield: focus guard not built yet: other applications are not hidden".
    explicit NotBuiltYet(const char *what, const char *effect) {
        std::fprintf(stderr, "wrenfield: %s not built yet: %s\n", what, effect);
    }
};

class NotBuiltOverlay final : public BreakOverlay, NotBuiltYet {
public:
    NotBuiltOverlay() : NotBuiltYet("break screens", "breaks run without covering the displays") {}
    // Only the flag changes, so isUp() answers true from here until hide(); calling either one
    // twice in a row changes nothing more.
    void show() override { up_ = true; }
    void hide() override { up_ = false; }
    bool isUp() const override { return up_; }

private:
    bool up_ = false;  // remembered so the day machine sees a consistent overlay
};

// Shown texts and seconds are dropped. The watcher in this file answers idle on every tick, so it
// never gives a warning that would need the panel.
class NotBuiltWarningPanel final : public WarningPanel, NotBuiltYet {
public:
    NotBuiltWarningPanel() : NotBuiltYet("agent warning panel", "no countdown panel is shown") {}
    void show(const QString &, const QString &, int) override {}
    void hide() override {}
};

class NotBuiltCalendar final : public CalendarBridge, NotBuiltYet {
public:
    NotBuiltCalendar() : NotBuiltYet("calendar bridge", "no meetings, calendar events or reminders") {}
    // Stays false even after a request, so once asked, the pair accessAsked() and
    // calendarGranted() reads as a refusal.
    bool calendarGranted() const override { return false; }
    bool accessAsked() const override { return asked_; }
    void markAccessAsked() override { asked_ = true; }
    // The flag is set before the callback runs, so a callback that reads accessAsked() already
    // sees true. The callback runs inside this call, not later.
    void requestAccess(std::function<void()> answered) override {
        asked_ = true;
        // Calling an empty std::function throws, so a caller may pass none.
        if (answered) answered();
    }
    // Shares the one flag with requestAccess(): asking for either kind of access marks both as
    // asked.
    void requestEventAccess(std::function<void()> answered) override { requestAccess(std::move(answered)); }
    QList<CalendarChoice> calendarChoices() override { return {}; }
    void setMeetingCalendar(const QString &, bool) override {}
    std::optional<Meeting> meetingNow() override { return std::nullopt; }
    std::optional<Meeting> nextMeeting(const QDateTime &) override { return std::nullopt; }
    QList<DayEvent> eventsToday(int) override { return {}; }
    // No event is made, so there is no id to return; updateEvent() and endEvent() take an optional
    // id and so accept this result as it is.
    std::optional<QString> workEvent(const QString &, const QDateTime &, const QDateTime &) override {
        return std::nullopt;
    }
    void updateEvent(const std::optional<QString> &, const std::optional<QString> &, const std::optional<QString> &,
                     const QDateTime &) override {}
    std::optional<QString> breakEvent(const QString &, const QString &, const QDateTime &, const QDateTime &) override {
        return std::nullopt;
    }
    void moveEventEnd(const QString &, const QDateTime &) override {}
    void endEvent(const std::optional<QString> &) override {}
    // The outcome arrives before this call returns, so whatever the callback relies on must be set
    // up before schedule() is called. No id means that there is no reminder to cancel later; the
    // text tells why.
    void schedule(const QDateTime &, const QString &, Scheduled done) override {
        if (done) done(std::nullopt, QStringLiteral("⚠️ Reminders are not available in this build."));
    }
    void cancel(const std::optional<QString> &) override {}
    void clearTonight() override {}
    // No room is claimed, and settleRoom() takes the same optional id, so the empty result can be
    // passed on to it.
    std::optional<QString> claimRoom(const Activity &, const QDateTime &, const QString &,
                                     std::optional<qint64>) override {
        return std::nullopt;
    }
    void settleRoom(const std::optional<QString> &, const Activity &, bool, std::optional<qint64>) override {}
    HouseholdView household(const Catalog &) override { return {}; }

private:
    bool asked_ = false;
};

class NotBuiltRelay final : public RelayClient, NotBuiltYet {
public:
    NotBuiltRelay() : NotBuiltYet("phone relay", "nothing is synced or pushed") {}
    QList<Activity> wheelActivities(const Catalog &, const QDateTime &) override { return {}; }
    bool hasPendingOutbox() const override { return false; }
    // The callback is not run: no outbox is ever pending here and there is no relay whose sequence
    // number could move, so a full sync is never called for.
    void pollHeadAndSyncIfNeeded(std::function<void()>) override {}
    void syncNow(const std::optional<AgentRunwayState> &, const std::optional<QString> &,
                 std::function<void(bool)>) override {}
    void recordBreakStarted(const Activity &, const QDateTime &, const QDateTime &, bool) override {}
    void recordBreakExtended(const QDateTime &) override {}
    void recordBreakFinished(const std::optional<Activity> &, bool, const std::optional<QString> &,
                             std::optional<qint64>, const QDateTime &) override {}
    QList<RadarMission> radarMissions(const QDateTime &, int) override { return {}; }
    bool hasLiveAudibles(const QDateTime &) override { return false; }
    void sendPush(const PhonePushAlert &) override {}
    // No value is the port's own answer for a missing address or token, so callers need no special
    // case for this class.
    std::optional<RelayCredentials> resolvedCredentials(const QDateTime &) override { return std::nullopt; }
    // Lockout and ActiveBreak are found without a prefix because they are nested in the
    // RelayClient base.
    void syncBYOAIMailbox(const QString &, const QList<Done> &, const std::optional<ActiveBreak> &, const Catalog &,
                          std::function<void(std::optional<Lockout>)> completion) override {
        // Completes at once with no lockout, the same answer as for a failed exchange, so no break
        // is forced and the caller is not left waiting.
        if (completion) completion(std::nullopt);
    }
    std::optional<LinkResult> applyBYOAIDeepLink(const QString &, const Catalog &, bool) override {
        return std::nullopt;
    }
    QList<SharedBreak> remoteDirectives() const override { return {}; }
    std::optional<QString> activeDirectiveID() const override { return std::nullopt; }
    void adoptRemoteActiveDirective(const std::optional<QString> &) override {}
    // The provider is dropped, not stored: it would be asked only while a full sync is built, and
    // none is built here.
    void installRitualProvider(RitualSource) override {}
    void installRemoteRitualHandler(RitualSink) override {}
};

class NotBuiltAgentWatcher final : public AgentWatcher, NotBuiltYet {
public:
    NotBuiltAgentWatcher()
        : NotBuiltYet("agent watcher", "in elastic mode a work block never ends by itself (take breaks by hand)") {}
    void pollHardwareKeyDown(const QDateTime &) override {}
    int keystrokesPerMinute(const QDateTime &) const override { return 0; }
    // Idle with the default 25 minutes, dated at the caller's `now`. Two polls at different times
    // therefore compare unequal, since equality includes the date.
    AgentRunwayState pollAgentState(const QDateTime &now, bool) override { return AgentRunwayState::idleAt(now); }
    bool watchingSurface() override { return false; }
    void resetStare() override {}
    // Never a warning or a break, whatever the mode and the agent state passed in; this is why
    // elastic work blocks run on until the user acts.
    MicrowaveDecision evaluate(const QDateTime &, WorkMode, bool, bool, const AgentRunwayState &, bool) override {
        return MicrowaveDecision::idle(0, 0);
    }
};

// The handlers are destroyed when the call returns, so they never run and nothing they capture is
// kept alive.
class NotBuiltSystemEvents final : public SystemEvents, NotBuiltYet {
public:
    NotBuiltSystemEvents() : NotBuiltYet("desktop events", "display and wake changes are not followed") {}
    void onScreensChanged(std::function<void()>) override {}
    void onWakeOrActivation(std::function<void()>) override {}
};

class NotBuiltBriefWriter final : public BriefWriter, NotBuiltYet {
public:
    NotBuiltBriefWriter() : NotBuiltYet("AI brief writer", "no context files, brief runs or setup import") {}
    void writeContext() override {}
    void writeBriefPrompt(bool) override {}
    void ensureBriefing(bool) override {}
    void ensureEvening(bool) override {}
    void pickUpSetupFile() override {}
    void pickUpRunNow() override {}
    void copyBriefRequest() override {}
    void pasteBrief() override {}
    // Agrees with ensureEvening(), which starts no run.
    bool eveningRunning() const override { return false; }
};

class NotBuiltWindows final : public AppWindows, NotBuiltYet {
public:
    NotBuiltWindows() : NotBuiltYet("workspace and settings windows", "they do not open") {}
    void showDash() override {}
    void showHouse() override {}
    void showSettings(bool) override {}
    void showWelcome() override {}
    void closeSetupWindows() override {}
};

// Unlike the port's description of reload(), no change callback runs here, so nothing may depend
// on one following the call.
class NotBuiltSettings final : public SharedSettings, NotBuiltYet {
public:
    NotBuiltSettings() : NotBuiltYet("settings model", "the settings are not reloaded") {}
    void reload() override {}
};

// render() is called on every tick, so it must stay silent; the notice belongs in the constructor,
// where it prints once.
class NotBuiltStatusItem final : public StatusItem, NotBuiltYet {
public:
    NotBuiltStatusItem() : NotBuiltYet("status item", "no tray countdown or badge") {}
    void install() override {}
    void render() override {}
};

// available() and editAllow() are left to the port's defaults: false, and no action.
class NotBuiltFocusGuard final : public FocusGuard, NotBuiltYet {
public:
    NotBuiltFocusGuard() : NotBuiltYet("focus guard", "other applications are not hidden") {}
    void start() override {}
};

// The notice prints whenever the object is made, whether or not one of the flags was given.
class NotBuiltTestModes final : public TestModes, NotBuiltYet {
public:
    NotBuiltTestModes() : NotBuiltYet("test modes", "--test-ding, --house-selftest and --spin-demo do nothing") {}
    void testDing() override {}
    void houseSelfTest() override {}
    void startSpinDemo() override {}
};
