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
#include "app/desktop/snapshot_mode.h"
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
#include "platform/idle/idle_time.h"
#include "platform/instance/single_instance.h"
#include "platform/memory/glibc_heap_trim.h"
#include "platform/notify/dbus_notifier.h"
#include "platform/opener/desktop_opener.h"
#include "platform/places/offline_place_search.h"
#include "platform/sounds/canberra_sounds.h"
#include "platform/sysevents/desktop_events.h"
#include "platform/tray/tray_status_item.h"
#include "screens/demo_hooks.h"
#include "screens/overlay.h"
#include "app/desktop/snapshot/snapshot.h"
#include "sync/dispatch_sync.h"
#include "settings/held_settings_model.h"
#include "settings/model_setup_settings.h"
#include "settings/window/settings_view.h"
#include "workspace/dashboard/dashboard.h"
#include "workspace/welcome_view.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT (logout, Ctrl-C, a test ending the run) quit the event
// loop, so the program ends the way Quit ends it.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

void quitOnSignals(QObject *owner) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto *n = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(n, &QSocketNotifier::activated, owner, [] {
        char c;
        [[maybe_unused]] auto r = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

// The "wrenfield:" links among the arguments, as written; one over 64 KiB or
// with a line break in it is dropped (it could not travel as one line).
QStringList linkArguments(const QStringList &arguments) {
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (!a.startsWith(QLatin1String("wrenfield:"), Qt::CaseInsensitive)) continue;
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

std::optional<int> runSnapshotIfAsked(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (Snapshot::requested(arguments)) return runSnapshot(argc, argv);
    return std::nullopt;
}

int runDesktopProgram(const QStringList &arguments) {
    QObject lifetime;
    quitOnSignals(&lifetime);

    // Platform services.
    SystemClock clock;
    QtScheduler scheduler;
    SystemRandom random;
    CanberraSounds sounds;
    NoNapKeepAwake keepAwake;
    DesktopIdleTime idle;
    AppPlatform platform{clock, scheduler, random, sounds, keepAwake, idle};

    // The day model over the app folder and the defaults store.
    DefaultsStore &d = prefs();
    const QString dir = prepareAppFolder(userAppFolderPlan(sandbox()), d);

    // One program per data folder: a later start brings this one to the front,
    // or hands it the links it was started with.
    SingleInstance instance(dir);
    QString instanceError;
    const QStringList links = linkArguments(arguments);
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
    CalendarService calendar(d, dir, clock, scheduler);
    CalendarBridge &ding = calendar.ding();
    Brain brain(d, dir, clock, ding, unit());
    const bool sandboxed = sandbox().has_value();

    // The status item: tray icon and launcher badge.
    TrayStatusItem tray;
    LauncherBadge badge;
    AppDelegate *controller = nullptr;
    std::shared_ptr<TrayStatus> status = std::make_shared<TrayStatus>(brain, tray, badge);

    AppNeighbours n;
    n.statusItem = [status] { return status; };
    n.systemEvents = [] { return std::make_shared<DesktopSystemEvents>(std::make_unique<DesktopEvents>(qApp)); };
    n.agentWatcher = [&brain, sandboxed]() -> std::shared_ptr<AgentWatcher> {
        return MicrowaveAgentWatcher::forSession(brain.dir(), QDir::homePath(), !sandboxed);
    };
    n.warningPanel = [] { return std::make_shared<MicrowaveWarningPanel>(); };
    QtClipboard clipboard;
    XdgAutostart login(QCoreApplication::applicationFilePath());
    // The one settings model: the controller makes it on first use and keeps
    // it; the first-run window and the setup import reach it through the controller.
    OfflinePlaceSearch places;
    HeldSettingsModel *heldSettings = nullptr;
    n.settings = [&](std::function<void()> changed) -> std::shared_ptr<SharedSettings> {
        SettingsModelServices services{clipboard, places, {sandboxed ? nullptr : &login, {}}, {}, {}};
        services.applyTargets.setMemberName = [&calendar](const QString &name) {
            calendar.ding().house().setName(name);
        };
        auto made = std::make_shared<HeldSettingsModel>(brain, std::move(services), std::move(changed));
        heldSettings = made.get();
        return made;
    };
    const auto settingsModel = [&]() -> SettingsModel & {
        controller->settingsModel();
        return heldSettings->model();
    };
    ModelSetupSettings setupSettings(settingsModel);
    // The brief writer is made with the controller and handed its actions after.
    std::shared_ptr<AiBriefWriter> briefWriter;
    n.briefWriter = [&]() -> std::shared_ptr<BriefWriter> {
        BriefWriterServices services{clock, scheduler, clipboard};
        services.setupSettings = &setupSettings;
        services.householdName = [&calendar] { return calendar.ding().house().name(); };
        services.loginItem = sandboxed ? nullptr : &login;
        services.setMemberName = [&calendar](const QString &name) { calendar.ding().house().setName(name); };
        briefWriter = std::make_shared<AiBriefWriter>(brain, ding, std::move(services));
        return briefWriter;
    };
    // The relay client's settings for the settings window, made with the client.
    std::unique_ptr<DispatchRelaySettings> relaySettings;
    DispatchSync *dispatchSync = nullptr;
    n.relay = [&brain, &d, &clock, &relaySettings, &dispatchSync, sandboxed] {
        return makeDesktopRelay(brain.dir(), launchDefaultsPath(launchArgs()), d, clock, sandboxed,
                                [&relaySettings, &dispatchSync](DispatchSync &sync, SecretStore &secrets) {
                                    relaySettings = std::make_unique<DispatchRelaySettings>(sync, secrets);
                                    dispatchSync = &sync;
                                });
    };
    DingHouseholdCalendar householdCalendar(calendar.ding());
    DesktopOpener opener;
    // The workspace, rooms, first-run and settings windows; each content is made when its window is first shown.
    std::weak_ptr<DesktopWindows> windowsRef;
    n.windows = [&, settingsModel, sandboxed] {
        auto made = std::make_shared<DesktopWindows>(
            brain, d, sandboxed, [&] { return new Dashboard(brain, *controller, clock); },
            [&, settingsModel] {
                SettingsPorts ports;
                ports.opener = &opener;
                ports.relay = relaySettings.get();
                ports.login = &login;
                ports.clipboard = &clipboard;
                ports.household = &householdCalendar;
                ports.clock = &clock;
                ports.scheduler = &scheduler;
                ports.sandbox = sandboxed;
                ports.aiLinkPrompt = [&dispatchSync] {
                    return dispatchSync ? dispatchSync->buildBYOAISetupPrompt() : QString();
                };
                return new SettingsView(settingsModel(), brain, *controller, std::move(ports));
            });
        made->setWelcomeContent(
            [&, settingsModel] { return new WelcomeView(settingsModel(), brain, *controller, clipboard); });
        windowsRef = made;
        return made;
    };
    std::weak_ptr<Overlay> overlay;
    GlibcHeapTrim heapTrim;
    n.overlay = [&clock, &opener, &overlay, &heapTrim, &windowsRef](AppActions &a) -> std::shared_ptr<BreakOverlay> {
        auto made = std::make_shared<Overlay>(a, clock, opener, &heapTrim);
        overlay = made;
        // The settings window, when shown above the break screens, follows each raise of theirs.
        QObject::connect(made.get(), &Overlay::raised, made.get(), [&windowsRef] {
            if (auto w = windowsRef.lock()) w->overlayRaised();
        });
        return made;
    };
    // The focus guard: activations on X11 (a stand-in elsewhere), files opened by the desktop.
    std::unique_ptr<ActivationSource> activations = sessionActivationSource();
    std::weak_ptr<TrayStatus> statusRef = status;  // weak: the status item's banner holds the guard
    auto guard = std::make_shared<DesktopFocusGuard>(DesktopFocusGuard::Services{
        brain, clock, sounds, *activations, opener, QCoreApplication::applicationPid(), [statusRef] {
            if (auto s = statusRef.lock()) s->render();
        }});
    n.focusGuard = [guard] { return guard; };
    n.testModes = [&] {
        DesktopTestModes::Hooks hooks;
        hooks.firstWindow = [&overlay]() -> QWidget * {
            auto o = overlay.lock();
            if (!o || o->windows().isEmpty()) return nullptr;
            return o->windows().first().data();
        };
        hooks.spinFrames = []() -> int & { return spinFrames(); };
        hooks.demoFrames = []() -> QHash<QString, QRectF> & { return demoFrames(); };
        hooks.exit = [](int code) { QCoreApplication::exit(code); };
        return std::make_shared<DesktopTestModes>(*controller, calendar.ding(), scheduler, hooks);
    };

    AppDelegate app(brain, ding, platform, n);
    controller = &app;
    if (briefWriter) briefWriter->attach(app);
    instance.onMessage([&app](const QByteArray &message) {
        if (message == "reopen")
            app.reopen();
        else if (message.left(10).toLower() == "wrenfield:")
            app.openURLs({QString::fromUtf8(message)});
    });

    // The status menu and what only it does.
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

    LaunchOptions options;
    options.arguments = arguments;
    options.sandbox = sandboxed;
    QTimer::singleShot(0, &lifetime, [&app, options, links] {
        app.launch(options);
        if (!links.isEmpty()) app.openURLs(links);
    });
    std::unique_ptr<BreakDemo> breakDemo;
    if (arguments.contains(QStringLiteral("--break-demo"))) {
        breakDemo = std::make_unique<BreakDemo>(app, scheduler, QDir(brain.dir()).filePath("break-demo.txt"));
        breakDemo->start();
    }
    return QApplication::exec();
}
