/*
 * Runs the snapshot mode from the raw command line to the exit status. It makes sure a
 * QApplication exists, parses the arguments, copies the settings into memory, prepares the app
 * folder, and hands Snapshot::run() the scenes that other layers draw as callbacks. Status 2 means
 * the arguments were wrong; otherwise the status is that of run().
 */
#include "app/desktop/snapshot_mode.h"

#include "agents/panel/warning_snapshot.h"
#include "app/desktop/app_folder.h"
#include "app/desktop/launch.h"
#include "engine/starter.h"
#include "platform/clipboard/qt_clipboard.h"
#include "platform/stores/memory_defaults.h"
#include "platform/places/unavailable_place_search.h"
#include "kit/font_files.h"
#include "app/desktop/snapshot/snapshot.h"
#include "settings/settings_model.h"
#include "settings/window/settings_snapshot.h"
#include "sync/radar/radar_missions.h"
#include "workspace/welcome_view.h"

#include <QApplication>
#include <cstdio>
#include <memory>

int runSnapshot(int argc, char **argv) {
    // Declared first so that it is destroyed last, after everything below that may need it. It
    // stays null when the process already has an application.
    std::unique_ptr<QApplication> own;
    if (!qApp) {
        // Qt picks its platform while QApplication is being constructed, so this must come first.
        // A platform already chosen in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        WFFont::useMappedFontFiles();
        own = std::make_unique<QApplication>(argc, argv);
    }
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const LaunchArgs launch = parseLaunchArgs(args);
    if (launch.error || !launch.snapshot) {
        std::fprintf(stderr, "wrenfield: %s\n",
                     qPrintable(launch.error.value_or(QStringLiteral("usage: --snapshot SCENE OUT.png [WxH]"))));
        return 2;
    }
    QString error;
    std::unique_ptr<DefaultsStore> stored = openLaunchDefaults(launch, &error);
    // Work on a copy so the snapshot never writes the user's settings.
    MemoryDefaults copy = stored ? MemoryDefaults(*stored) : MemoryDefaults();
    // Given the copy and not the stored settings, so whatever it sets goes no further than memory.
    const QString dir = prepareAppFolder(userAppFolderPlan(launch.sandbox), copy);
    Snapshot::OtherScenes others;
    others.warning = [] { return renderWarningSnapshot(); };
    // No phone mission is live in a snapshot: tonight's ideas are the reset-day ones.
    others.ideas = [](const QDateTime &) { return Radar::buildRadarMissions(Engine::resetIdeas(), 4); };
    // The first-run window over its own settings model on the same day model (and so on
    // the in-memory defaults): nothing is copied, searched or written.
    QtClipboard clipboard;
    UnavailablePlaceSearch places;
    // Clipboard and place search are captured by reference; they live in this function and so last
    // until run() has returned.
    others.welcome = [&clipboard, &places](Brain &b, AppActions &app) -> std::unique_ptr<QWidget> {
        // The view needs the model to be built, so the model comes first without a parent and is
        // then made the view's child, to be deleted with it.
        auto *model = new SettingsModel(b, SettingsModelServices{clipboard, places, {}, {}, {}}, {});
        auto view = std::make_unique<WelcomeView>(*model, b, app, clipboard);
        model->setParent(view.get());
        return view;
    };
    others.settingsBuilt = [](const QString &scene) { return SettingsSnapshot::built(scene); };
    others.settings = [](const QString &scene, Brain &b, AppActions &app) {
        return SettingsSnapshot::make(scene, b, app);
    };
    const Snapshot::Request request{launch.snapshot->scene, launch.snapshot->outPath,
                                    Snapshot::parseSize(launch.snapshot->size)};
    return Snapshot::run(request, dir, copy, launch.unit, others);
}
