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

    // 1. Platform services.
    SystemClock clock;
    QtScheduler scheduler;
    SystemRandom random;
    CanberraSounds sounds;
    NoNapKeepAwake keepAwake;
    DesktopIdleTime idle;
    AppPlatform platform{clock, scheduler, random, sounds, keepAwake, idle};

    // 2. The app folder and the defaults store. One program per data folder: a
    // later start brings this one to the front, or hands it the links it was started with.
    DefaultsStore &d = prefs();
    const QString dir = prepareAppFolder(userAppFolderPlan(sandbox()), d);
    const bool sandboxed = sandbox().has_value();
    SingleInstance instance(dir);
    QString instanceError;
    const QStringList links = travellingLinks(args.links);
    const QByteArray message = links.isEmpty() ? QByteArrayLiteral("reopen") : links.join(QLatin1Char('\n')).toUtf8();
    switch (instance.claim(message, &instanceError)) {
        case SingleInstance::Outcome::handedOver:
            if (links.isEmpty())
                std::fprintf(stderr, "wrenfield: already running on %s; brought it to the front\n", qPrintable(dir));
            return 0;
        case SingleInstance::Outcome::failed:
            std::fprintf(stderr, "wrenfield: %s\n", qPrintable(instanceError));
            return 2;
        case SingleInstance::Outcome::first:
            if (!instanceError.isEmpty()) std::fprintf(stderr, "wrenfield: %s\n", qPrintable(instanceError));
            break;
    }
    // The folder is this program's now: what a write cut short by the end of
    // an earlier one left beside its file goes.
    if (const int n = SafeFiles::removeLeftoverTemporaries(dir))
        std::fprintf(stderr, "wrenfield: removed %d temporary file%s that an interrupted save left\n", n,
                     n == 1 ? "" : "s");
    // And what a calendar save, or a calendar being made, left in the calendar folders.
    for (const VdirRoot &root : calendarConfig(d, dir).roots)
        if (const int n = VdirFolders::removeLeftovers(root.path))
            std::fprintf(stderr, "wrenfield: removed %d leftover%s of an interrupted calendar save in %s\n", n,
                         n == 1 ? "" : "s", qPrintable(root.path));

    // 3. The calendar service and the day model over the app folder and the defaults store.
    CalendarService calendar(d, dir, clock, scheduler);
    CalendarBridge &ding = calendar.ding();
    Brain brain(d, dir, clock, ding, unit());

    // 4. The desktop's services: the status item (tray icon and launcher
    // badge), the clipboard, the autostart entry, the place search, the opener.
    TrayStatusItem tray;
    TrayHostNotice trayNotice(scheduler, [&tray] { return tray.hostShows(); });  // a line on stderr without a tray
    trayNotice.start();
    LauncherBadge badge;
    const auto status = std::make_shared<TrayStatus>(brain, tray, badge);
    QtClipboard clipboard;
    XdgAutostart login(QCoreApplication::applicationFilePath());
    OfflinePlaceSearch places;
    DesktopOpener desktopOpener;
    DingHouseholdCalendar householdCalendar(calendar.ding());
    GlibcHeapTrim heapTrim;

    // 5. The relay client; the settings window's side of it (its settings
    // pairs, its AI-link prompt) is made with it.
    std::unique_ptr<DispatchRelaySettings> relaySettings;
    DispatchSync *dispatchSync = nullptr;
    const std::shared_ptr<RelayClient> relay =
        makeDesktopRelay(brain.dir(), launchDefaultsPath(launchArgs()), d, clock, sandboxed,
                         [&relaySettings, &dispatchSync](DispatchSync &sync, SecretStore &secrets) {
                             relaySettings = std::make_unique<DispatchRelaySettings>(sync, secrets);
                             dispatchSync = &sync;
                         });

    // 6. The focus guard: activations on X11 (a stand-in elsewhere). The
    // status item's banner names what it hid (held weakly: the banner holds
    // the guard). Files and folders our own entries open go through `opener`,
    // so the guard lets the program that opens them be, and a file nothing
    // opens is said on screen.
    std::unique_ptr<ActivationSource> activations = sessionActivationSource();
    const std::weak_ptr<TrayStatus> statusRef = status;
    SayingOpener sayingOpener(desktopOpener);
    const auto guard = std::make_shared<DesktopFocusGuard>(DesktopFocusGuard::Services{
        brain, clock, sounds, *activations, sayingOpener, QCoreApplication::applicationPid(), [statusRef] {
            if (auto s = statusRef.lock()) s->render();
        }});
    PassingOpener opener(sayingOpener, *guard);

    // 7. The one settings model, made on its first use (the settings or
    // first-run window, the setup import); each change of its catalog copy
    // redraws the status item. The setup import reaches the same model.
    SettingsModelServices settingsServices{clipboard, places, {sandboxed ? nullptr : &login, {}}, {}, {}};
    settingsServices.applyTargets.setMemberName = [&calendar](const QString &name) {
        calendar.ding().house().setName(name);
    };
    const auto settings =
        std::make_shared<HeldSettingsModel>(brain, std::move(settingsServices), [status] { status->render(); });
    ModelSetupSettings setupSettings([settings]() -> SettingsModel & { return settings->model(); });

    // 8. The makers of the controller's neighbours.
    AppNeighbours n;
    n.statusItem = [status] { return status; };
    n.systemEvents = [] { return std::make_shared<DesktopSystemEvents>(std::make_unique<DesktopEvents>(qApp)); };
    n.agentWatcher = [&brain, sandboxed]() -> std::shared_ptr<AgentWatcher> {
        return MicrowaveAgentWatcher::forSession(brain.dir(), QDir::homePath(), !sandboxed);
    };
    n.warningPanel = [] { return std::make_shared<MicrowaveWarningPanel>(); };
    n.relay = [relay] { return relay; };
    n.settings = [settings] { return settings; };
    n.focusGuard = [guard] { return guard; };
    // The brief writer, handed the controller's actions (the brief script's
    // presence, the sync after a morning job).
    n.briefWriter = [&](AppActions &actions) -> std::shared_ptr<BriefWriter> {
        BriefWriterServices services{clock, scheduler, clipboard};
        // The keeper is this program itself, the file it was started from even
        // after an upgrade replaced it.
        services.keeper = QStringLiteral("/proc/self/exe");
        services.setupSettings = &setupSettings;
        services.householdName = [&calendar] { return calendar.ding().house().name(); };
        services.loginItem = sandboxed ? nullptr : &login;
        services.setMemberName = [&calendar](const QString &name) { calendar.ding().house().setName(name); };
        auto made = std::make_shared<AiBriefWriter>(brain, ding, std::move(services));
        made->attach(actions);
        return made;
    };
    // The workspace, rooms, first-run and settings windows; each content is
    // made when its window is first shown. The overlay made later tells them
    // of each raise of the break screens, which a shown settings or first-run
    // window follows: it stays above them; closed, the screens take the
    // keyboard back.
    std::weak_ptr<DesktopWindows> windowsRef;
    std::weak_ptr<Overlay> overlay;
    n.windows = [&](AppActions &controller) {
        AppActions *actions = &controller;
        auto made = std::make_shared<DesktopWindows>(
            brain, d, sandboxed,
            [&brain, &clock, &relaySettings, actions] {
                // The sync badge follows the relay client's syncs and settings as they change.
                auto *dash = new Dashboard(brain, *actions, clock);
                QObject::connect(relaySettings.get(), &RelaySettings::changed, dash, &Dashboard::relayChanged);
                return dash;
            },
            [&, actions] {
                SettingsPorts ports;
                ports.opener = &opener;
                ports.relay = relaySettings.get();
                ports.login = &login;
                ports.clipboard = &clipboard;
                ports.household = &householdCalendar;
                ports.clock = &clock;
                ports.scheduler = &scheduler;
                ports.sandbox = sandboxed;
                ports.aiLinkPrompt = [dispatchSync] { return dispatchSync->buildBYOAISetupPrompt(); };
                return new SettingsView(settings->model(), brain, *actions, std::move(ports));
            });
        made->setWelcomeContent(
            [&, actions] { return new WelcomeView(settings->model(), brain, *actions, clipboard); });
        made->setOnClosedAboveScreens([&overlay] {
            if (auto o = overlay.lock(); o && o->isUp()) o->show();
        });
        windowsRef = made;
        return made;
    };
    n.overlay = [&clock, &desktopOpener, &overlay, &heapTrim, &windowsRef](AppActions &actions) -> std::shared_ptr<BreakOverlay> {
        // The brief cards' links open as they always did, straight in the desktop's handler.
        auto made = std::make_shared<Overlay>(actions, clock, desktopOpener, &heapTrim);
        overlay = made;
        QObject::connect(made.get(), &Overlay::raised, made.get(), [&windowsRef] {
            if (auto w = windowsRef.lock()) w->overlayRaised();
        });
        QObject::connect(made.get(), &Overlay::lowered, made.get(), [&windowsRef] {
            if (auto w = windowsRef.lock()) w->overlayLowered();
        });
        return made;
    };
    // The test modes, over the overlay's first window once it is made.
    n.testModes = [&](AppDelegate &app) {
        DesktopTestModes::Hooks hooks;
        hooks.firstWindow = [&overlay]() -> QWidget * {
            auto o = overlay.lock();
            if (!o || o->windows().isEmpty()) return nullptr;
            return o->windows().first().data();
        };
        hooks.spinFrames = []() -> int & { return spinFrames(); };
        hooks.demoFrames = []() -> QHash<QString, QRectF> & { return demoFrames(); };
        hooks.exit = [](int code) { QCoreApplication::exit(code); };
        return std::make_shared<DesktopTestModes>(app, calendar.ding(), scheduler, hooks);
    };

    // 9. The controller. A second start hands it its links or brings it to the front.
    AppDelegate app(brain, ding, platform, std::move(n));
    instance.onMessage([&app](const QByteArray &message) {
        if (message == "reopen")
            app.reopen();
        else if (message.left(10).toLower() == "wrenfield:")
            app.openURLs({QString::fromUtf8(message)});
    });

    // 10. The status menu and what only it does.
    DBusNotifier notifier;
    StatusMenuSetters::Hooks hooks;
    hooks.render = [status] { status->render(); };
    hooks.openFile = [&opener](const QString &path) { opener.open(QUrl::fromLocalFile(path)); };
    hooks.quit = [] { QCoreApplication::quit(); };
    StatusMenuSetters setters(brain, app, ding, login, notifier, sandboxed, hooks);
    StatusMenu menu(StatusMenu::Parts{brain, app, ding, login, setters, guard.get(), [&app] { app.testDing(); }});
    status->attach(
        [&app, guard] {
            StatusBanner b;
            b.flashUntil = app.flashUntil();
            b.blocked = guard->blocked();
            b.blockedUntil = guard->blockedUntil();
            return b;
        },
        &menu);

    // 11. The launch.
    LaunchOptions options;
    options.sandbox = sandboxed;
    options.go = args.go;
    options.spinDemo = args.spinDemo;
    options.houseSelfTest = args.houseSelfTest;
    options.previewMorning = args.previewMorning;
    options.testDing = args.testDing;
    QTimer::singleShot(0, &lifetime, [&app, options, links] {
        app.launch(options);
        if (!links.isEmpty()) app.openURLs(links);
    });
    std::unique_ptr<BreakDemo> breakDemo;
    if (args.breakDemo) {
        breakDemo = std::make_unique<BreakDemo>(app, scheduler, QDir(brain.dir()).filePath("break-demo.txt"));
        breakDemo->start();
    }
    return QApplication::exec();
}
