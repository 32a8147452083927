#pragma once

#include "app/app_actions.h"
#include "app/neighbours/agent_watcher.h"
#include "app/neighbours/app_windows.h"
#include "app/neighbours/break_overlay.h"
#include "app/neighbours/brief_writer.h"
#include "app/neighbours/calendar_bridge.h"
#include "app/neighbours/focus_guard.h"
#include "app/neighbours/relay_client.h"
#include "app/neighbours/status_item.h"
#include "app/neighbours/system_events.h"
#include "app/neighbours/test_modes.h"
#include "app/neighbours/warning_panel.h"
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
    const Clock& clock;
    Scheduler& scheduler;   // the main queue: delayed work and the half-second tick
    RandomSource& random;   // the draw and the wheel
    Sounds& sounds;
    KeepAwake& keepAwake;
    IdleTime& idle;
};

// How to make each neighbour. A missing maker gets the "not built yet"
// stand-in. The overlay, the relay client and the agent watcher are made on
// first use (as the real ones load caches or take baselines when made); the
// rest when the controller is made or at launch.
struct AppNeighbours {
    template <class T>
    using Make = std::function<std::shared_ptr<T>()>;

    std::function<std::shared_ptr<BreakOverlay>(AppActions&)> overlay;
    Make<WarningPanel> warningPanel;
    Make<RelayClient> relay;
    Make<AgentWatcher> agentWatcher;
    Make<SystemEvents> systemEvents;
    Make<BriefWriter> briefWriter;
    Make<AppWindows> windows;
    Make<StatusItem> statusItem;
    Make<FocusGuard> focusGuard;
    Make<TestModes> testModes;
};

// What the launch needs to know of the command line.
struct LaunchOptions {
    QStringList arguments;  // the program's arguments ("--go", "--snapshot scene path", …)
    bool sandbox = false;   // started with "--sandbox <folder>": no access requests, no early sync
    // "--snapshot <scene> <path>": renders one scene to an image; the launch stops after it.
    std::function<void(const QString& scene, const QString& path)> snapshot;
};

// The application controller: drives the day from a half-second tick, runs
// work blocks, the wheel, breaks and the morning, day-off and evening stages,
// and is the only writer of the day machine's state in the day model.
// Headless: every window, sound, calendar and network effect goes through an
// interface. Main thread only. Its code is split by concern: app_delegate.cpp
// (making, launch, keep-awake, windows), tick.cpp, work_blocks.cpp,
// stages.cpp, wheel.cpp, breaks.cpp.
class AppDelegate final : public AppActions {
public:
    // `brain` must have been made with `ding` as its DingPort. Every reference
    // must outlive the controller.
    AppDelegate(Brain& brain, CalendarBridge& ding, AppPlatform platform, AppNeighbours neighbours = {});
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch, step by step: snapshot short-cut, status item, extra wheel
    // activities, ritual wiring and brief files, access requests (and the sync
    // 1.5 s later), focus guard, evening-plan clean-up (3 s later), first
    // window, display/wake observers, test flags, restore of a running break
    // or block, the repeating tick, sync observers, the first status render.
    void launch(const LaunchOptions& options);

    // One half-second step of the day (called by the repeating timer).
    void tick();

    // A click on the launcher icon while the program runs: the break screens in
    // the stages that own them, else the workspace; the first-run window before setup.
    void reopen();

    // ---- AppActions ---------------------------------------------------------------
    const Brain& brain() const override { return b_; }
    Brain& brain() { return b_; }  // the controller's own callers (the test modes) may write
    DayEditor& dayEditor() override { return b_; }
    void startWork() override;
    void pauseWork() override;
    void reset() override;
    void toggleWorkMode() override;
    void setWorkMode(const QString& mode) override;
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
    void finishSetup() override;
    void settingsChanged() override;
    void syncNow() override;
    void rewriteBriefing() override;
    void rewriteEvening() override;
    void copyBriefRequest() override;
    void pasteBrief() override;

    // ---- the day machine's own steps ------------------------------------------------
    // Ends the work block and opens the wheel (the first spin 0.7 s later). For
    // the tick and the controller's own callers; user actions go through breakNow().
    void beginChoosing(std::optional<qint64> breakMinutes);
    void openWorkSession();
    void closeWorkSession(std::optional<QDateTime> at);
    void trackWork();
    void eveningGuard();
    void refreshEvening();
    void showDayOff(const DayLock& reason);
    void refreshHousehold();
    void markLast(bool didIt);
    void keepAwake(bool on);
    void sound(const QString& name, bool restart = false);
    void render();

    // ---- fields others read ------------------------------------------------------------
    const std::optional<QDateTime>& flashUntil() const { return flashUntil_; }
    const QDateTime& lastSyncTick() const { return lastSyncTick_; }
    const QDateTime& lastActive() const { return lastActive_; }
    void setLastActive(const QDateTime& t) { lastActive_ = t; }
    const QDateTime& lastWorkTrack() const { return lastWorkTrack_; }
    void setLastWorkTrack(const QDateTime& t) { lastWorkTrack_ = t; }
    Stage peekStage() const { return peekStage_; }
    double demoDur() const { return demoDur_; }

    // ---- neighbours (made on first use where noted) ---------------------------------------
    CalendarBridge& ding() { return ding_; }
    BreakOverlay& overlay();
    RelayClient& dispatch();
    AgentWatcher& microwave();
    WarningPanel& microwavePanel() { return *panel_; }

    // The tick's repeating job (0 before launch).
    Scheduler::JobId tickJob() const { return tickJob_; }

private:
    QDateTime now() const { return p_.clock.now(); }
    // Removes the break's watch reminder and ends its event; answers still on
    // their way for earlier reminder requests are dropped when they come.
    void dropDing();
    // Runs `job` `seconds` from now unless the controller is gone by then.
    void later(double seconds, std::function<void()> job);
    std::function<void()> guarded(std::function<void()> job);
    void hideWarning();
    // Asks for the break's end reminder; only the latest request's answer is kept.
    void scheduleEndReminder(const QDateTime& at, const QString& title, const QString& prefix);
    CalendarBridge::Scheduled guardedAnswer(CalendarBridge::Scheduled answer);
    bool lockIsEvening() const;
    // Appends the record to the break history and saves the history file.
    void addToHistory(const Done& record);
    // A block's end: the evening day-off screen while the evening lock holds, else the wheel.
    void endBlock(std::optional<qint64> breakMinutes);

    BriefWriter& brief() { return *brief_; }
    AppWindows& windows() { return *windows_; }

    Brain& b_;
    CalendarBridge& ding_;
    AppPlatform p_;
    AppNeighbours make_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::shared_ptr<BreakOverlay> overlay_;
    std::shared_ptr<RelayClient> dispatch_;
    std::shared_ptr<AgentWatcher> microwave_;
    std::shared_ptr<WarningPanel> panel_;
    std::shared_ptr<SystemEvents> events_;
    std::shared_ptr<BriefWriter> brief_;
    std::shared_ptr<AppWindows> windows_;
    std::shared_ptr<StatusItem> item_;
    std::shared_ptr<FocusGuard> guard_;
    std::shared_ptr<TestModes> testModes_;

    std::optional<QDateTime> flashUntil_;
    QDateTime lastSyncTick_;
    QDateTime lastActive_;
    QDateTime lastWorkTrack_;
    Stage peekStage_ = Stage::workReady;
    double demoDur_ = 4.0;
    quint64 spinSerial_ = 0;     // the spin whose landing may still apply
    quint64 reminderSerial_ = 0; // the end-reminder request whose answer may still apply
    Scheduler::JobId tickJob_ = 0;
};
