// The program's entry point.

#include "app/desktop/desktop_program.h"
#include "app/desktop/launch.h"
#include "app/desktop/program_signals.h"
#include "app/desktop/snapshot_mode.h"
#include "brief/run_keeper.h"
#include "kit/font_files.h"
#include "platform/core/off_thread.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <cstdio>

int main(int argc, char **argv) {
    // Before anything writes a file: a write past a file-size limit fails and is reported.
    ProgramSignals::ignoreFileSizeLimit();
    // The command line is read once, here, before anything else reads it.
    setLaunchArguments(argc, argv);
    // A brief run's keeper: a small process of its own, no application object.
    if (const auto &keeper = launchArgs().keeper; keeper && !launchArgs().error) {
        const QByteArray script = QFile::encodeName(keeper->script);
        return RunKeeper::run({keeper->control, keeper->graceMs, keeper->lookMs, script.constData(), argv[0]});
    }
    if (launchArgs().help) {
        std::fputs(qPrintable(launchHelp()), stdout);
        return 0;
    }
    if (launchArgs().error) {
        std::fprintf(stderr, "wrenfield: %s\n", qPrintable(*launchArgs().error));
        return 2;
    }
    if (launchArgs().printSetupPrompt) {
        const int printed = printSetupPrompt();
        savePrefsAtQuit();  // what a first start took over from an older version's settings
        return printed;
    }

    // Before any font is looked up: the faces come from files read only as far as drawn.
    WFFont::useMappedFontFiles();

    // Snapshot mode alone: one screen rendered offscreen to an image, before
    // any window, status item, timer or observer exists.
    if (launchArgs().snapshot) return runSnapshot(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenfield"));
    QApplication::setOrganizationName(QStringLiteral("Wrenfield"));
    // The launcher entry (and its badge) are found by this desktop file id.
    QGuiApplication::setDesktopFileName(QStringLiteral("wrenfield"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("wrenfield")));
    // The program lives in the tray all day: closing its last window keeps it running.
    QApplication::setQuitOnLastWindowClosed(false);

    const int status = runDesktopProgram(launchArgs());
    // The program's objects are gone: what they changed of the settings is saved, a few seconds at most.
    savePrefsAtQuit();
    // What they started beside it ends before any static does.
    OffThreads::running().waitAll();
    return status;
}
