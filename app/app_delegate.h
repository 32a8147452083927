#pragma once

#include "ports/app_actions.h"
#include "app/block_timer.h"
#include "app/break_reminders.h"
#include "app/day_listings.h"
#include "app/debounce.h"
#include "app/latest_request.h"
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
#include "app/processed_directives.h"
#include "app/relay_cadence.h"
#include "app/work_sessions.h"
#include "engine/random_source.h"
#include "model/brain.h"
#include "platform/core/clock.h"
#include "platform/core/idle_time.h"
#include "platform/core/keep_awake.h"
#include "platform/core/scheduler.h"
#include "platform/core/sounds.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The platform services the day machine runs on.
struct AppPlatform {
    const Clock &clock;
    Scheduler &scheduler;  // the main queue: delayed work and the half-second tick
    RandomSource &random;  // the draw and the wheel
    Sounds &sounds;
    KeepAwake &keepAwake;
    IdleTime &idle;
};

// How to make each neighbour: every one comes from its maker, and a
// controller made without one stops the program. The overlay, the relay
// client, the agent watcher, the test modes and the settings model are made on
// first use (as the real ones load caches or take baselines when made); the
// warning panel, the status item, the brief writer and the windows when the
// controller is made; the focus guard and the system events at launch. The
// makers that take the controller are called with it: the views act on it.
class AppDelegate;
struct AppNeighbours {
    template <class T>
    using Make = std::function<std::shared_ptr<T>()>;
    template <class T>
    using MakeFor = std::function<std::shared_ptr<T>(AppActions &)>;

    MakeFor<BreakOverlay> overlay;
    Make<WarningPanel> warningPanel;
    Make<RelayClient> relay;
    Make<AgentWatcher> agentWatcher;
    Make<SystemEvents> systemEvents;
    MakeFor<BriefWriter> briefWriter;
    MakeFor<AppWindows> windows;
    Make<StatusItem> statusItem;
    Make<FocusGuard> focusGuard;
    // The test modes write the day model and open the wheel directly.
    std::function<std::shared_ptr<TestModes>(AppDelegate &)> testModes;
    // The settings model; its maker decides what a change of its catalog copy redraws.
    Make<SharedSettings> settings;
};

// What the launch needs to know of the command line.
struct LaunchOptions {
    bool sandbox = false;         // a sandbox's data folder: no access requests, no early sync
    bool go = false;              // a work block at once
    bool spinDemo = false;        // the wheel demo
    bool houseSelfTest = false;   // the household self-test, four seconds after the start
    bool previewMorning = false;  // tomorrow's morning screen
    bool testDing = false;        // a reminder ding a minute from now
};

// The application controller: drives the day from a half-second tick, runs
// work blocks, the wheel, breaks and the morning, day-off and evening stages,
// and is the only writer of the day machine's state in the day model.
// Headless: every window, sound, calendar and network effect goes through an
// interface. Main thread only. Every stage change goes through enterStage();
// what each stage means to the controller is in stage_traits.h. Its code is
// split by concern: app_delegate.cpp (making, launch, the stage transition,
// keep-awake, windows, the sync pass), tick.cpp, work_blocks.cpp, stages.cpp,
// wheel.cpp, breaks.cpp, morning_ritual_sync.cpp, remote_breaks.cpp; the
// concerns that keep state of their own are objects (WorkSessions, BlockTimer,
// BreakReminders, RelayCadence, Debounce, ProcessedDirectives).
class AppDelegate final : public AppActions {
public:
    // `brain` must have been made with `ding` as its DingPort. Every reference
    // must outlive the controller.
    AppDelegate(Brain &brain, CalendarBridge &ding, AppPlatform platform, AppNeighbours neighbours);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate &) = delete;
    AppDelegate &operator=(const AppDelegate &) = delete;

    // The launch, step by step: snapshot short-cut, status item, extra wheel
    // activities, ritual wiring and brief files, access requests (and the sync
    // 1.5 s later), focus guard, evening-plan clean-up (3 s later), first
    // window, display/wake observers, test flags, restore of a running break
    // or block, the repeating tick, sync observers, the first status render.
    void launch(const LaunchOptions &options);

    // One half-second step of the day (called by the repeating timer).
    void tick();

    // A click on the launcher icon while the program runs: the break screens in
    // the stages that own them, else the workspace; the first-run window before setup.
    void reopen();

    // ---- AppActions ---------------------------------------------------------------
    const Brain &brain() const override { return b_; }
    Brain &brain() { return b_; }  // the controller's own callers (the test modes) may write
    DayEditor &dayEditor() override { return b_; }
    void startWork() override;
    void pauseWork() override;
    void reset() override;
    void toggleWorkMode() override;
    void setWorkMode(const QString &mode) override;
    void breakNow() override;
    void spin(bool reroll) override;
    void alreadyDone() override;
    void snooze() override;
    void goBreak() override;
    void finishEarly() override;
    void extendBreak() override;
    void unlock() override;
    void finishBreak(bool didIt) override;
    void morningPassed() override;
    void lookAway() override;
    void showMorningAgain() override;
    void previewMorning() override;
    void closePeek() override;
    void closeDay() override;
    void overrideDay() override;
    void sendToPhoneAndCloseUp() override;
    void eveningUnlock() override;
    void showOverlay() override;
    void showDash() override;
    void showHouse() override;
    void showSettings() override;
    void showWelcome() override;
    void finishSetup() override;
    void settingsChanged() override;
    void syncNow() override;
    void rewriteBriefing() override;
    void rewriteEvening() override;
    void copyBriefRequest() override;
    void pasteBrief() override;
    void testDing() override;
    void editAllow() override;
    bool guardAvailable() const override;
    void refreshHousehold() override;
    void listDay(int dayOffset, DayListed listed) override;
    QList<RadarMission> radarMissions(int limit) override;
    bool hasLiveAudibles() override;
    std::optional<QString> briefScript() const override;
    bool eveningRunning() const override;
    std::optional<Meeting> nextMeeting(const QDateTime &before) override;
    bool phoneSynced() override;

    // ---- for the desktop program's demo modes and the tests ---------------------------
    // The one settings model, made on first use and kept.
    SharedSettings &settingsModel();
    // testDing(): a reminder ding a minute from now with an alert of the outcome
    // ("--test-ding", the status menu's entry); the test modes are made on first use.
    // Ends the work block and opens the wheel (the first spin 0.7 s later). User
    // actions go through breakNow(); the spin demo opens the wheel directly.
    void beginChoosing(std::optional<qint64> breakMinutes);
    // Closes the open work session at `at` (see WorkSessions::close).
    void closeWorkSession(std::optional<QDateTime> at) { sessions_.close(at); }
    // The status item flashes until then (the classic wrap-up warning).
    const std::optional<QDateTime> &flashUntil() const { return blockTimer_.flashUntil(); }
    // The presence stamps: the last input seen, the tracker's last run.
    const QDateTime &lastActive() const { return sessions_.lastActive(); }
    void setLastActive(const QDateTime &t) { sessions_.setLastActive(t); }
    const QDateTime &lastWorkTrack() const { return sessions_.lastTrack(); }
    void setLastWorkTrack(const QDateTime &t) { sessions_.setLastTrack(t); }
    // The last spin's length in seconds.
    double demoDur() const { return demoDur_; }
    CalendarBridge &ding() { return ding_; }
    // The tick's repeating job (0 before launch).
    Scheduler::JobId tickJob() const { return tickJob_; }

    // ---- the user's AI: opened links and the mailbox ------------------------------------
    // Opened "wrenfield:" links, in order: a sync link loads its deck and its
    // nudge (a lock-now nudge starts a lockout at once, whatever the stage); a
    // spin link opens the wheel over work. Links over 64 KiB are ignored.
    void openURLs(const QStringList &links);
    // The AI link's mailbox exchange of a sync pass: the day as it stands
    // goes out; the answer refreshes the extra wheel activities and may start a lockout.
    void syncMailbox();

    // ---- the day's side of the relay (morning_ritual_sync.cpp, remote_breaks.cpp) ------
    // Connects the morning ritual to the relay: the local ritual travels with
    // each full sync, a newer one from the relay is applied, and a change of the
    // to-dos or the ticks starts a sync pass once they have been still for 2 s.
    // Made once at launch; making it again replaces the old subscriptions.
    void wireMorningRitualSync();
    // Brings the day in line with the relay's shared breaks: follows the adopted
    // break when another device moves or ends it, starts another device's break
    // while this computer is idle, and writes each break another device finished
    // into the history once. Runs after every full sync of a sync pass.
    void reconcileRemoteDirectives();

private:
    // How a stage change treats the break screens.
    enum class Screens {
        keep,  // as they are
        hide,  // hidden before the stage changes
        show,  // shown once the stage has changed (and its entry sound played)
    };
    // The one stage transition: hides the screens when asked, sets the stage,
    // plays the stage's entry sound, shows the screens when asked.
    void enterStage(Stage to, Screens screens = Screens::keep);

    // ---- the tick's steps, in the order it runs them ---------------------------------
    void briefGates();
    void eveningGuard();
    void briefPickUps(bool setupSecond, bool contextSecond);
    void guardPeek();
    void keepMorningScreen(bool briefSecond);
    void rollOver();
    void startMorningCheckIn();
    void readAgents(const QDateTime &at);
    void relayStep(const QDateTime &at);
    // False when the call ends here (a classic block pushed past a meeting).
    bool elasticBlockEnd(double left, const QDateTime &at);
    bool classicBlockEnd(double left);
    void breakEnd(double left);

    // ---- steps of the day machine ---------------------------------------------------
    void openWorkSession() { sessions_.open(); }
    void refreshEvening();
    void showDayOff(const DayLock &reason);
    void markLast(bool didIt);
    // A forced break from the user's AI, started at once over whatever runs:
    // it replaces a work block, the wheel, a break, its check-in, the morning
    // or a locked day's screen.
    void startLockout(const RelayClient::Lockout &lockout);
    void takeMailboxAnswer(std::optional<RelayClient::Lockout> lockout);
    // At launch: a break start cut off after its history record but before its
    // stage was saved has its record closed as skipped (it never ran).
    void closeInterruptedBreakStart();
    void keepAwake(bool on);
    void sound(const QString &name, bool restart = false);
    void render();
    void hideWarning();
    bool lockIsEvening() const;
    // Appends the record to the break history and saves the history file.
    void addToHistory(const Done &record);

    // ---- the morning ritual and shared breaks ------------------------------------------
    // The ritual as it stands here, stamped with its last local change.
    RelayClient::MorningRitual localRitual() const;
    // A newer ritual from the relay; not applied over an unsent local change.
    void applyRemoteRitual(const RelayClient::MorningRitual &remote);
    // A change of the to-dos or ticks: stamped unless the relay made it, then
    // the settle timer restarts.
    void ritualChanged(Debounce &settle);
    // Puts ticks on the day model that are no edit here (today's stored ones,
    // the preview's none): the change is not stamped as made here.
    void showChecks(const QSet<int> &ticks);
    // The steps of a reconcile pass; `historyChanged` collects whether a record was
    // added or filled in.
    void followAdoptedBreak(const QList<RelayClient::SharedBreak> &directives, const QDateTime &at,
                            ProcessedDirectives &processed, bool &historyChanged);
    void startRemoteBreak(const RelayClient::SharedBreak &d, ProcessedDirectives &processed);
    // A block's end: the evening day-off screen while the evening lock holds, else the wheel.
    void endBlock(std::optional<qint64> breakMinutes);

    // Runs `job` `seconds` from now unless the controller is gone by then.
    void later(double seconds, std::function<void()> job);
    std::function<void()> guarded(std::function<void()> job);
    QDateTime now() const { return p_.clock.now(); }

    // ---- neighbours (made on first use where noted) ---------------------------------------
    BreakOverlay &overlay();
    RelayClient &dispatch();
    AgentWatcher &microwave();
    TestModes &testModes();
    BriefWriter &brief() { return *brief_; }
    AppWindows &windows() { return *windows_; }

    Brain &b_;
    CalendarBridge &ding_;
    AppPlatform p_;
    AppNeighbours make_;
    LatestRequest life_;  // its ticket is current while the controller lives

    std::shared_ptr<BreakOverlay> overlay_;
    std::shared_ptr<RelayClient> dispatch_;
    std::shared_ptr<AgentWatcher> microwave_;
    std::shared_ptr<WarningPanel> panel_;
    std::shared_ptr<SystemEvents> events_;
    std::shared_ptr<BriefWriter> brief_;
    std::shared_ptr<SharedSettings> settings_;  // before the windows: they go first
    std::shared_ptr<AppWindows> windows_;
    std::shared_ptr<StatusItem> item_;
    std::shared_ptr<FocusGuard> guard_;
    std::shared_ptr<TestModes> testModes_;

    WorkSessions sessions_;
    BlockTimer blockTimer_;
    BreakReminders reminders_;
    DayListings days_{ding_};  // a day's events for the screens
    RelayCadence relayCadence_;
    LatestRequest spins_;  // the spin whose landing may still apply
    double demoDur_ = 4.0;
    Stage peekStage_ = Stage::workReady;  // the stage when the morning peek opened
    Scheduler::JobId tickJob_ = 0;
    qint64 contextSecond_ = -1;  // the last whole second the tick wrote the context on
    // The agent watcher's last reading, dated when it was worked out; the day
    // model hears of a reading only when what it says changes.
    std::optional<AgentRunwayState> agentReading_;

    QList<QMetaObject::Connection> ritualSinks_;  // the to-dos' subscription first, the ticks' second
    Debounce todosSettle_{p_.scheduler, 2.0};
    Debounce checksSettle_{p_.scheduler, 2.0};
    bool quietRitualChange_ = false;  // the ritual changes, but by no edit here: no local stamp
};
