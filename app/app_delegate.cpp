#include "app/app_delegate.h"

#include "app/agent_reading.h"
#include "app/stage_traits.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The first neighbour without a maker; nullptr when each has one.
const char *missingMaker(const AppNeighbours &n) {
    if (!n.overlay) return "overlay";
    if (!n.warningPanel) return "warningPanel";
    if (!n.relay) return "relay";
    if (!n.agentWatcher) return "agentWatcher";
    if (!n.systemEvents) return "systemEvents";
    if (!n.briefWriter) return "briefWriter";
    if (!n.windows) return "windows";
    if (!n.statusItem) return "statusItem";
    if (!n.focusGuard) return "focusGuard";
    if (!n.testModes) return "testModes";
    if (!n.settings) return "settings";
    return nullptr;
}

// What a maker made; a maker that makes nothing is a fault of the program's making.
template <class T>
std::shared_ptr<T> made(std::shared_ptr<T> neighbour, const char *what) {
    if (!neighbour) qFatal("wrenfield: the maker of the controller's %s made nothing", what);
    return neighbour;
}

}  // namespace

AppDelegate::AppDelegate(Brain &brain, CalendarBridge &ding, AppPlatform platform, AppNeighbours neighbours)
    : b_(brain),
      ding_(ding),
      p_(platform),
      make_(std::move(neighbours)),
      sessions_(brain, ding, platform.clock, platform.idle),
      reminders_(brain, ding, platform.scheduler, life_.latest()) {
    if (const char *missing = missingMaker(make_)) qFatal("wrenfield: the controller has no maker for its %s", missing);
    panel_ = made(make_.warningPanel(), "warning panel");
    item_ = made(make_.statusItem(), "status item");
    brief_ = made(make_.briefWriter(*this), "brief writer");
    windows_ = made(make_.windows(*this), "windows");
}

AppDelegate::~AppDelegate() {
    life_.supersede();  // nothing still on its way runs from here on
    for (const QMetaObject::Connection &c : std::as_const(ritualSinks_)) QObject::disconnect(c);
    if (tickJob_) p_.scheduler.cancel(tickJob_);
}

BreakOverlay &AppDelegate::overlay() {
    if (!overlay_) overlay_ = made(make_.overlay(*this), "overlay");
    return *overlay_;
}

RelayClient &AppDelegate::dispatch() {
    if (!dispatch_) dispatch_ = made(make_.relay(), "relay client");
    return *dispatch_;
}

TestModes &AppDelegate::testModes() {
    if (!testModes_) testModes_ = made(make_.testModes(*this), "test modes");
    return *testModes_;
}

SharedSettings &AppDelegate::settingsModel() {
    if (!settings_) settings_ = made(make_.settings(), "settings model");
    return *settings_;
}

void AppDelegate::testDing() { testModes().testDing(); }

void AppDelegate::editAllow() {
    if (guard_) guard_->editAllow();
}

bool AppDelegate::guardAvailable() const { return guard_ && guard_->available(); }

AgentWatcher &AppDelegate::microwave() {
    if (!microwave_) microwave_ = made(make_.agentWatcher(), "agent watcher");
    return *microwave_;
}

std::function<void()> AppDelegate::guarded(std::function<void()> job) {
    return LatestRequest::onlyIf(life_.latest(), std::move(job));
}

void AppDelegate::later(double seconds, std::function<void()> job) {
    p_.scheduler.after(seconds, guarded(std::move(job)));
}

void AppDelegate::launch(const LaunchOptions &options) {
    // 1. Snapshot mode alone: the program renders it before it makes the controller.

    // A break whose start was cut off between its record and its stage is closed first.
    closeInterruptedBreakStart();

    // 2. Status item.
    item_->install();

    // 3. Extra wheel activities (this makes the relay client), then the morning
    // ritual's wiring to it.
    b_.setInjectedActivities(dispatch().wheelActivities(b_.catalog(), now()));
    wireMorningRitualSync();

    // 4. Brief files.
    brief().writeContext();
    brief().writeBriefPrompt(false);

    // 5. Calendar and reminder access.
    if (options.sandbox) {
        ding_.markAccessAsked();
    } else {
        ding_.requestAccess(guarded([this] {
            brief().writeContext();
            brief().writeBriefPrompt(false);
            brief().ensureBriefing(false);
        }));
        later(1.5, [this] { syncNow(); });
    }

    // 6. Focus guard.
    guard_ = made(make_.focusGuard(), "focus guard");
    guard_->start();

    // 7. Evening plan clean-up.
    later(3, [this] { ding_.clearTonight(); });

    // 8. First window.
    if (b_.setupDone())
        showDash();
    else
        windows().showWelcome(false);  // no break screen is up yet: one restored below goes under it

    // 9. Display and wake observers: rebuild an open overlay a second later.
    events_ = made(make_.systemEvents(), "system events");
    events_->onScreensChanged(guarded([this] { later(1, [this] { overlay().rebuild(); }); }));

    // 10. Test flags.
    if (options.testDing) testDing();
    if (options.houseSelfTest) {
        // Four seconds after the start. A sandbox connects no calendar at start:
        // for the self-test it connects its own first, as "Connect Calendar…"
        // does, and the self-test also waits for that answer.
        auto waiting = std::make_shared<int>(options.sandbox ? 2 : 1);
        auto run = [this, waiting] {
            if (--*waiting == 0) testModes().houseSelfTest();
        };
        later(4, run);
        if (options.sandbox) ding_.requestEventAccess(guarded(run));
    }
    if (options.previewMorning) later(0, [this] { previewMorning(); });
    if (options.go) later(0, [this] { startWork(); });
    if (options.spinDemo) testModes().startSpinDemo();

    // 11. Restore of a running break or block.
    if (traitsOf(b_.stage()).inBreak) {
        keepAwake(true);
        overlay().show();
    }
    if (b_.stage() == Stage::working) keepAwake(true);
    if ((b_.stage() == Stage::working || b_.stage() == Stage::workPaused) && !b_.openWork()) openWorkSession();

    // 12. The tick.
    tickJob_ = p_.scheduler.every(0.5, guarded([this] { tick(); }));

    // 13. Sync observers.
    events_->onWakeOrActivation(guarded([this] { syncNow(); }));

    // 14. First status title.
    render();
}

void AppDelegate::enterStage(Stage to, Screens screens) {
    if (screens == Screens::hide) overlay().hide();
    b_.setStage(to);
    if (const char *entry = traitsOf(to).entrySound) sound(QString::fromLatin1(entry));
    if (screens == Screens::show) overlay().show();
}

void AppDelegate::keepAwake(bool on) {
    if (on) {
        if (!b_.napGuard()) b_.setNapGuard(p_.keepAwake.begin(QStringLiteral("Wrenfield timer")));
    } else if (const auto token = b_.napGuard()) {
        p_.keepAwake.end(*token);
        b_.setNapGuard(std::nullopt);
    }
}

void AppDelegate::sound(const QString &name, bool restart) { p_.sounds.play(name, restart); }

void AppDelegate::render() { item_->render(); }

void AppDelegate::syncNow() {
    // Today's brief, as the file has it now.
    b_.loadBriefing();
    syncMailbox();
    // One full relay sync. Its answer (success or not) reconciles the other
    // devices' breaks and refreshes the extra wheel activities; nothing of it
    // runs once the controller is gone.
    // The agents' state goes out as last worked out (the day model keeps the
    // date of its last change).
    const AgentRunwayState agents =
        agentReading_ && sameAgentReading(*agentReading_, b_.agentState()) ? *agentReading_ : b_.agentState();
    dispatch().syncNow(agents, b_.briefing(), LatestRequest::onlyIf(life_.latest(), [this](bool) {
                           reconcileRemoteDirectives();
                           b_.setInjectedActivities(dispatch().wheelActivities(b_.catalog(), now()));
                           emit b_.changed();
                       }));
}

void AppDelegate::refreshHousehold() {
    const HouseholdView view = ding_.household(b_.catalog());
    b_.setHousehold(view.entries);
    QList<Brain::RoomLive> live;
    live.reserve(view.live.size());
    for (const HouseholdLive &l : view.live) live << Brain::RoomLive{l.who, l.room};
    b_.setHouseLive(live);
}

void AppDelegate::showOverlay() { overlay().show(); }

void AppDelegate::showDash() {
    if (!b_.peek() && b_.stage() != Stage::morning) showChecks(b_.savedChecks());
    b_.loadBriefing();
    windows().showDash();
}

void AppDelegate::reopen() {
    if (!b_.setupDone()) {
        windows().showWelcome(overlay().isUp());
        return;
    }
    if (traitsOf(b_.stage()).reopenShowsScreens)
        overlay().show();
    else
        showDash();
}

void AppDelegate::showHouse() { windows().showHouse(); }

void AppDelegate::showSettings() {
    settingsModel().reload();
    windows().showSettings(overlay().isUp());
}

void AppDelegate::showWelcome() { windows().showWelcome(overlay().isUp()); }

void AppDelegate::finishSetup() {
    b_.setSetupDone(true);
    windows().closeSetupWindows();
    showDash();
}

void AppDelegate::settingsChanged() {
    if (b_.stage() == Stage::workReady) b_.setRemaining(b_.workLen());
    render();
}

void AppDelegate::rewriteBriefing() { brief().ensureBriefing(true); }
void AppDelegate::rewriteEvening() { brief().ensureEvening(true); }
void AppDelegate::copyBriefRequest() { brief().copyBriefRequest(); }
void AppDelegate::pasteBrief() { brief().pasteBrief(); }

void AppDelegate::listDay(int dayOffset, DayListed listed) { days_.list(dayOffset, std::move(listed)); }
QList<RadarMission> AppDelegate::radarMissions(int limit) { return dispatch().radarMissions(now(), limit); }
bool AppDelegate::hasLiveAudibles() { return dispatch().hasLiveAudibles(now()); }
bool AppDelegate::eveningRunning() const { return brief_->eveningRunning(); }
std::optional<Meeting> AppDelegate::nextMeeting(const QDateTime &before) { return ding_.nextMeeting(before); }
bool AppDelegate::phoneSynced() {
    RelayClient &relay = dispatch();
    const std::optional<RelayCredentials> creds = relay.resolvedCredentials(now());
    return creds && relay.syncedWith(*creds);
}

std::optional<QString> AppDelegate::briefScript() const {
    const QString path = QDir(b_.dir()).filePath(QStringLiteral("brief.sh"));
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}
