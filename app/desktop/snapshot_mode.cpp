#include "app/desktop/snapshot_mode.h"

#include "agents/panel/warning_snapshot.h"
#include "app/desktop/app_folder.h"
#include "app/desktop/launch.h"
#include "app/desktop/settings_snapshot.h"
#include "engine/starter.h"
#include "platform/defaults/memory_defaults.h"
#include "screens/snapshot/snapshot.h"
#include "sync/radar/radar_missions.h"

#include <QApplication>
#include <memory>

int runSnapshot(int argc, char **argv) {
    std::unique_ptr<QApplication> own;
    if (!qApp) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        own = std::make_unique<QApplication>(argc, argv);
    }
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const LaunchArgs launch = parseLaunchArgs(args);
    QString error;
    std::unique_ptr<DefaultsStore> stored = openLaunchDefaults(launch, &error);
    // Work on a copy so the snapshot never writes the user's settings.
    MemoryDefaults copy = stored ? MemoryDefaults(*stored) : MemoryDefaults();
    const QString dir = prepareAppFolder(userAppFolderPlan(launch.sandbox), copy);
    Snapshot::OtherScenes others;
    others.warning = [] { return renderWarningSnapshot(); };
    // No phone mission is live in a snapshot: tonight's ideas are the reset-day ones.
    others.ideas = [](const QDateTime &) { return Radar::buildRadarMissions(Engine::resetIdeas(), 4); };
    others.settings = &makeSettingsScene;
    return Snapshot::run(args, dir, copy, launch.unit, others);
}
