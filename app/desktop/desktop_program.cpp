#include "app/desktop/desktop_program.h"

#include "agents/panel/microwave_warning_panel.h"
#include "agents/watcher/microwave_agent_watcher.h"
#include "app/app_delegate.h"
#include "app/desktop/app_folder.h"
#include "app/desktop/break_demo.h"
#include "app/desktop/ding_household_calendar.h"
#include "app/desktop/dispatch_relay_settings.h"
#include "app/desktop/desktop_relay.h"
#include "app/desktop/desktop_system_events.h"
#include "app/desktop/desktop_windows.h"
#include "app/desktop/focus_guard.h"
#include "app/desktop/focus_guard_controls.h"
#include "app/desktop/launch.h"
#include "app/desktop/passing_opener.h"
#include "app/desktop/program_signals.h"
#include "app/desktop/saying_opener.h"
#include "app/desktop/spin_demo.h"
#include "app/desktop/status_menu.h"
#include "app/desktop/status_menu_setters.h"
#include "app/desktop/tray_status.h"
#include "brief/ai_brief_writer.h"
#include "brief/setup/setup_prompt.h"
#include "calendar/calendar_service.h"
#include "engine/random_source.h"
#include "model/brain.h"
#include "platform/activation/session_activation.h"
#include "platform/autostart/xdg_autostart.h"
#include "platform/badge/launcher_badge.h"
#include "platform/clipboard/qt_clipboard.h"
#include "platform/core/keep_awake.h"
#include "platform/core/qt_scheduler.h"
#include "platform/defaults/safe_files.h"
#include "platform/idle/idle_time.h"
#include "platform/instance/single_instance.h"
#include "platform/memory/glibc_heap_trim.h"
#include "platform/notify/dbus_notifier.h"
#include "platform/opener/desktop_opener.h"
#include "platform/places/offline_place_search.h"
#include "platform/sounds/canberra_sounds.h"
#include "platform/stores/vdir_folders.h"
#include "platform/sysevents/desktop_events.h"
#include "platform/tray/tray_host_notice.h"
#include "platform/tray/tray_status_item.h"
#include "screens/demo_hooks.h"
#include "screens/overlay.h"
#include "sync/dispatch_sync.h"
#include "settings/held_settings_model.h"
#include "settings/model_setup_settings.h"
#include "settings/window/settings_view.h"
#include "workspace/dashboard/dashboard.h"
#include "workspace/welcome_view.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The links of the command line that can travel as one line; one over 64 KiB
// or with a line break in it is dropped.
QStringList travellingLinks(const QStringList &given) {
    QStringList links;
    for (const QString &a : given) {
        if (a.toUtf8().size() > SingleInstance::kLongestLine || a.contains(QLatin1Char('\n')) ||
            a.contains(QLatin1Char('\r')))
            continue;
        links << a;
    }
    return links;
}

// 1. The platform services.
struct PlatformServices {
    SystemClock clock;
    QtScheduler scheduler;
    SystemRandom random;
    CanberraSounds sounds;
    NoNapKeepAwake keepAwake;
    DesktopIdleTime idle;
    AppPlatform platform{clock, scheduler, random, sounds, keepAwake, idle};
};

// 2. One program per data folder: a later start brings this one to the
// front, or hands it the links it was started with. The exit status when
// this start ends here; nothing when it goes on.
std::optional<int> claimFolder(SingleInstance &instance, const QString &dir, const QStringList &links) {
    QString error;
    const QByteArray message = links.isEmpty() ? QByteArrayLiteral("reopen") : links.join(QLatin1Char('\n')).toUtf8();
    switch (instance.claim(message, &error)) {
        case SingleInstance::Outcome::handedOver:
            if (links.isEmpty())
                std::fprintf(stderr, "wrenfield: already running on %s; brought it to the front\n", qPrintable(dir));
            return 0;
        case SingleInstance::Outcome::failed:
            std::fprintf(stderr, "wrenfield: %s\n", qPrintable(error));
            return 2;
        case SingleInstance::Outcome::first:
            if (!error.isEmpty()) std::fprintf(stderr, "wrenfield: %s\n", qPrintable(error));
            return std::nullopt;
    }
    return std::nullopt;
}

// The folder is this program's now: what a write cut short by the end of an
// earlier one left beside its file goes (in the data folder, and beside the
// settings file, in a folder it may share), and what a calendar save, or a
// calendar being made, left in the calendar folders. No save of the settings
// has begun yet: they start in the event loop.
void removeLeftovers(DefaultsStore &d, const QString &dir) {
    const int n = SafeFiles::removeLeftoverTemporaries(dir) +
                  SafeFiles::removeLeftoverTemporariesOf(launchDefaultsPath(launchArgs()));
    if (n)
        std::fprintf(stderr, "wrenfield: removed %d temporary file%s that an interrupted save left\n", n,
                     n == 1 ? "" : "s");
    for (const VdirRoot &root : calendarConfig(d, dir).roots)
        if (const int n = VdirFolders::removeLeftovers(root.path))
            std::fprintf(stderr, "wrenfield: removed %d leftover%s of an interrupted calendar save in %s\n", n,
                         n == 1 ? "" : "s", qPrintable(root.path));
}

// Steps 3 to 10 of the program, each a group of members made from what the
// members above it made, in the order they are declared, and torn down in
// reverse.
class DesktopProgram {
public:
    DesktopProgram(PlatformServices &p, DefaultsStore &d, const QString &dir, SingleInstance &instance);
    // 11. The launch, at the first turn of the event loop.
    void launch(const LaunchArgs &args, const QStringList &links, QObject &lifetime);

private:
    std::shared_ptr<DesktopFocusGuard> makeGuard();
    std::shared_ptr<HeldSettingsModel> makeSettings();
    AppNeighbours neighbours();
    AppNeighbours::MakeFor<BriefWriter> briefWriterMaker();
    AppNeighbours::MakeFor<AppWindows> windowsMaker();
    SettingsPorts settingsPorts();
    AppNeighbours::MakeFor<BreakOverlay> overlayMaker();
    std::function<std::shared_ptr<TestModes>(AppDelegate &)> testModesMaker();
    StatusMenuSetters::Hooks menuHooks();
    void listen(SingleInstance &instance);
    void attachStatus();

    PlatformServices &p_;
    DefaultsStore &d_;
    const QString dir_;
    const bool sandboxed_ = sandbox().has_value();

    // 3. The calendar service and the day model over the app folder and the
    // defaults store; the heap's trim first (the calendar and the break
    // screens give their freed memory back through it).
    GlibcHeapTrim heapTrim_;
    CalendarService calendar_;
    Brain brain_;

    // 4. The desktop's services the neighbours share: the status item (tray
    // icon and launcher badge), the clipboard, the autostart entry, the place
    // search, the opener.
    TrayStatusItem tray_;
    TrayHostNotice trayNotice_;  // a line on stderr without a tray
    LauncherBadge badge_;
    std::shared_ptr<TrayStatus> status_;
    QtClipboard clipboard_;
    XdgAutostart login_;
    OfflinePlaceSearch places_;
    DesktopOpener desktopOpener_;
    DingHouseholdCalendar householdCalendar_;

    // 5. The relay client; the settings window's side of it (its settings
    // pairs, its AI-link prompt) is made with it.
    std::unique_ptr<DispatchRelaySettings> relaySettings_;
    DispatchSync *dispatchSync_ = nullptr;
    std::shared_ptr<RelayClient> relay_;

    // 6. The focus guard: activations on X11 (a stand-in elsewhere). Files and
    // folders our own entries open go through `opener_`, so the guard lets
    // the program that opens them be, and what becomes of them is said on screen.
    std::unique_ptr<ActivationSource> activations_;
    SayingOpener sayingOpener_;
    std::shared_ptr<DesktopFocusGuard> guard_;
    PassingOpener opener_;

    // 7. The one settings model, made on its first use (the settings or
    // first-run window, the setup import); the setup import reaches the same model.
    std::shared_ptr<HeldSettingsModel> settings_;
    ModelSetupSettings setupSettings_;

    // 8. What the makers of the controller's neighbours keep of what they made.
    std::weak_ptr<DesktopWindows> windows_;
    std::weak_ptr<Overlay> overlay_;

    // 9. The controller.
    AppDelegate app_;

    // 10. The status menu and what only it does.
    DBusNotifier notifier_;
    StatusMenuSetters setters_;
    StatusMenu menu_;

    std::unique_ptr<BreakDemo> breakDemo_;
};

DesktopProgram::DesktopProgram(PlatformServices &p, DefaultsStore &d, const QString &dir, SingleInstance &instance)
    : p_(p),
      d_(d),
      dir_(dir),
      calendar_(d, dir, p.clock, p.scheduler, &heapTrim_),
      brain_(d, dir, p.clock, calendar_.ding(), unit()),
      trayNotice_(p.scheduler, [this] { return tray_.hostShows(); }),
      status_(std::make_shared<TrayStatus>(brain_, tray_, badge_)),
      login_(QCoreApplication::applicationFilePath()),
      householdCalendar_(calendar_.ding()),
      relay_(makeDesktopRelay(brain_.dir(), launchDefaultsPath(launchArgs()), d, p.clock, sandboxed_,
                              [this](DispatchSync &sync, SecretStore &secrets) {
                                  relaySettings_ = std::make_unique<DispatchRelaySettings>(sync, secrets);
                                  dispatchSync_ = &sync;
                              })),
      activations_(sessionActivationSource()),
      sayingOpener_(desktopOpener_),
      guard_(makeGuard()),
      opener_(sayingOpener_, *guard_),
      settings_(makeSettings()),
      setupSettings_([settings = settings_]() -> SettingsModel & { return settings->model(); }),
      app_(brain_, calendar_.ding(), p.platform, neighbours()),
      setters_(brain_, app_, calendar_.ding(), login_, notifier_, sandboxed_, menuHooks()),
      menu_(StatusMenu::Parts{brain_, app_, calendar_.ding(), login_, setters_, guard_.get(),
                              [this] { app_.testDing(); }}) {
    trayNotice_.start();
    listen(instance);
    attachStatus();
}

// The status item's banner names what the guard hid (held weakly: the banner holds the guard).
std::shared_ptr<DesktopFocusGuard> DesktopProgram::makeGuard() {
    const std::weak_ptr<TrayStatus> statusRef = status_;
    return std::make_shared<DesktopFocusGuard>(DesktopFocusGuard::Services{
        brain_, p_.clock, p_.sounds, *activations_, sayingOpener_, QCoreApplication::applicationPid(), [statusRef] {
            if (auto s = statusRef.lock()) s->render();
        }});
}

// Each change of the settings model's catalog copy redraws the status item.
std::shared_ptr<HeldSettingsModel> DesktopProgram::makeSettings() {
    SettingsModelServices services{clipboard_, places_, {sandboxed_ ? nullptr : &login_, {}}, {}, {}};
    services.applyTargets.setMemberName = [this](const QString &name) { calendar_.ding().house().setName(name); };
    return std::make_shared<HeldSettingsModel>(brain_, std::move(services), [status = status_] { status->render(); });
}

// The makers of the controller's neighbours, the ones that act on the
// controller being handed it when it calls them.
AppNeighbours DesktopProgram::neighbours() {
    AppNeighbours n;
    n.statusItem = [status = status_] { return status; };
    n.systemEvents = [] { return std::make_shared<DesktopSystemEvents>(std::make_unique<DesktopEvents>(qApp)); };
    n.agentWatcher = [this]() -> std::shared_ptr<AgentWatcher> {
        return MicrowaveAgentWatcher::forSession(brain_.dir(), QDir::homePath(), !sandboxed_);
    };
    n.warningPanel = [] { return std::make_shared<MicrowaveWarningPanel>(); };
    n.relay = [relay = relay_] { return relay; };
    n.settings = [settings = settings_] { return settings; };
    n.focusGuard = [guard = guard_] { return guard; };
    n.briefWriter = briefWriterMaker();
    n.windows = windowsMaker();
    n.overlay = overlayMaker();
    n.testModes = testModesMaker();
    return n;
}

// The brief writer, handed the controller's actions (the brief script's
// presence, the sync after a morning job).
AppNeighbours::MakeFor<BriefWriter> DesktopProgram::briefWriterMaker() {
    return [this](AppActions &actions) -> std::shared_ptr<BriefWriter> {
        BriefWriterServices services{p_.clock, p_.scheduler, clipboard_};
        // The keeper is this program itself, the file it was started from even
        // after an upgrade replaced it.
        services.keeper = QStringLiteral("/proc/self/exe");
        services.setupSettings = &setupSettings_;
        services.householdName = [this] { return calendar_.ding().house().name(); };
        services.loginItem = sandboxed_ ? nullptr : &login_;
        services.setMemberName = [this](const QString &name) { calendar_.ding().house().setName(name); };
        auto made = std::make_shared<AiBriefWriter>(brain_, calendar_.ding(), std::move(services));
        made->attach(actions);
        return made;
    };
}

// The workspace, rooms, first-run and settings windows; each content is made
// when its window is first shown. The overlay made later tells them of each
// raise of the break screens, which a shown settings or first-run window
// follows: it stays above them; closed, the screens take the keyboard back.
AppNeighbours::MakeFor<AppWindows> DesktopProgram::windowsMaker() {
    return [this](AppActions &controller) {
        AppActions *actions = &controller;
        auto made = std::make_shared<DesktopWindows>(
            brain_, d_, sandboxed_,
            [this, actions] {
                // The sync badge follows the relay client's syncs and settings as they change.
                auto *dash = new Dashboard(brain_, *actions, p_.clock);
                QObject::connect(relaySettings_.get(), &RelaySettings::changed, dash, &Dashboard::relayChanged);
                return dash;
            },
            [this, actions] { return new SettingsView(settings_->model(), brain_, *actions, settingsPorts()); });
        made->setWelcomeContent([this, actions] {
            auto *view = new WelcomeView(settings_->model(), brain_, *actions, clipboard_);
            view->setSettingsTrouble(prefsTrouble());
            return view;
        });
        made->setOnClosedAboveScreens([this] {
            if (auto o = overlay_.lock(); o && o->isUp()) o->show();
        });
        windows_ = made;
        return made;
    };
}

SettingsPorts DesktopProgram::settingsPorts() {
    SettingsPorts ports;
    ports.opener = &opener_;
    ports.relay = relaySettings_.get();
    ports.login = &login_;
    ports.clipboard = &clipboard_;
    ports.household = &householdCalendar_;
    ports.clock = &p_.clock;
    ports.scheduler = &p_.scheduler;
    ports.sandbox = sandboxed_;
    ports.aiLinkPrompt = [sync = dispatchSync_] { return sync->buildBYOAISetupPrompt(); };
    return ports;
}

// The break screens; the brief cards' links open as they always did, straight
// in the desktop's handler. Each raise and lowering is told to the windows.
AppNeighbours::MakeFor<BreakOverlay> DesktopProgram::overlayMaker() {
    return [this](AppActions &actions) -> std::shared_ptr<BreakOverlay> {
        auto made = std::make_shared<Overlay>(actions, p_.clock, desktopOpener_, &heapTrim_);
        overlay_ = made;
        QObject::connect(made.get(), &Overlay::raised, made.get(), [this] {
            if (auto w = windows_.lock()) w->overlayRaised();
        });
        QObject::connect(made.get(), &Overlay::lowered, made.get(), [this] {
            if (auto w = windows_.lock()) w->overlayLowered();
        });
        return made;
    };
}

// The test modes, over the overlay's first window once it is made.
std::function<std::shared_ptr<TestModes>(AppDelegate &)> DesktopProgram::testModesMaker() {
    return [this](AppDelegate &app) {
        DesktopTestModes::Hooks hooks;
        hooks.firstWindow = [this]() -> QWidget * {
            auto o = overlay_.lock();
            if (!o || o->windows().isEmpty()) return nullptr;
            return o->windows().first().data();
        };
        hooks.spinFrames = []() -> int & { return spinFrames(); };
        hooks.demoFrames = []() -> QHash<QString, QRectF> & { return demoFrames(); };
        hooks.exit = [](int code) { QCoreApplication::exit(code); };
        return std::make_shared<DesktopTestModes>(app, calendar_.ding(), p_.scheduler, hooks);
    };
}

StatusMenuSetters::Hooks DesktopProgram::menuHooks() {
    StatusMenuSetters::Hooks hooks;
    hooks.render = [status = status_] { status->render(); };
    hooks.openFile = [this](const QString &path) { opener_.open(QUrl::fromLocalFile(path)); };
    hooks.quit = [] { QCoreApplication::quit(); };
    return hooks;
}

// A second start hands the controller its links or brings it to the front.
void DesktopProgram::listen(SingleInstance &instance) {
    instance.onMessage([this](const QByteArray &message) {
        if (message == "reopen")
            app_.reopen();
        else if (message.left(10).toLower() == "wrenfield:")
            app_.openURLs({QString::fromUtf8(message)});
    });
}

void DesktopProgram::attachStatus() {
    status_->attach(
        [this] {
            StatusBanner b;
            b.flashUntil = app_.flashUntil();
            b.blocked = guard_->blocked();
            b.blockedUntil = guard_->blockedUntil();
            return b;
        },
        &menu_);
}

void DesktopProgram::launch(const LaunchArgs &args, const QStringList &links, QObject &lifetime) {
    LaunchOptions options;
    options.sandbox = sandboxed_;
    options.go = args.go;
    options.spinDemo = args.spinDemo;
    options.houseSelfTest = args.houseSelfTest;
    options.previewMorning = args.previewMorning;
    options.testDing = args.testDing;
    QTimer::singleShot(0, &lifetime, [this, options, links] {
        app_.launch(options);
        if (!links.isEmpty()) app_.openURLs(links);
    });
    if (args.breakDemo) {
        breakDemo_ = std::make_unique<BreakDemo>(app_, p_.scheduler, QDir(brain_.dir()).filePath("break-demo.txt"));
        breakDemo_->start();
    }
}

}  // namespace

int printSetupPrompt() {
    // The app folder is made (or found) as at any start, so the prompt can name it.
    const QString dir = prepareAppFolder(userAppFolderPlan(sandbox()), prefs());
    const QByteArray text = AISetup::setupPrompt(dir).toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int runDesktopProgram(const LaunchArgs &args) {
    QObject lifetime;
    ProgramSignals::quitOnSignals(&lifetime);

    // The program is made in this order, each part from what the lines above
    // it made, and torn down in reverse:
    //   1. the platform services;
    //   2. the app folder, claimed by this one program, and the defaults store;
    //   3. the calendar service and the day model;
    //   4. the desktop's services the neighbours share: the status item, the
    //      clipboard, the autostart entry, the place search, the opener;
    //   5. the relay client, with its side for the settings window;
    //   6. the focus guard, and the opener of our own entries that tells it;
    //   7. the settings model (made on its first use) and the setup import's side of it;
    //   8. the makers of the controller's neighbours, the ones that act on the
    //      controller being handed it when it calls them;
    //   9. the controller;
    //  10. the status menu;
    //  11. the launch, at the first turn of the event loop.
    PlatformServices platform;
    DefaultsStore &d = prefs();
    const QString dir = prepareAppFolder(userAppFolderPlan(sandbox()), d);
    SingleInstance instance(dir);
    const QStringList links = travellingLinks(args.links);
    if (const std::optional<int> ended = claimFolder(instance, dir, links)) return *ended;
    removeLeftovers(d, dir);

    DesktopProgram program(platform, d, dir, instance);
    program.launch(args, links, lifetime);
    return QApplication::exec();
}
