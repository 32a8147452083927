#pragma once

#include "platform/defaults/defaults_store.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What the program takes from its command line. Every flag is read here and
// nowhere else; the rest of the program reads these values.
struct LaunchArgs {
    // Seconds per program minute: 1 with "--fast", else 60.
    double unit = 60.0;
    // The folder after the first "--sandbox", taken as it is; absent when
    // there is no "--sandbox".
    std::optional<QString> sandbox;
    // "--help" or "-h" anywhere: print the flags and stop, whatever else is there.
    bool help = false;
    bool go = false;                // "--go": a work block at once
    bool spinDemo = false;          // "--spin-demo": the wheel demo and its report
    bool houseSelfTest = false;     // "--house-selftest": the household self-test and its report
    bool previewMorning = false;    // "--preview-morning": tomorrow's morning screen
    bool testDing = false;          // "--test-ding": a reminder ding a minute from now
    bool breakDemo = false;         // "--break-demo": a whole break answered by itself
    bool printSetupPrompt = false;  // "--print-setup-prompt": the setup prompt on stdout
    // "--snapshot SCENE OUT.png [WxH]": the first one; the size as written, when
    // given (an argument after OUT.png that is neither a flag nor a link).
    // Absent also when "--snapshot" is the last or second-to-last argument.
    struct Snapshot {
        QString scene;
        QString outPath;
        std::optional<QString> size;
    };
    std::optional<Snapshot> snapshot;
    // "--brief-keeper CONTROL GRACE_MS LOOK_MS SCRIPT": this process is the
    // keeper of a brief run (RunKeeper) and nothing else. The program starts
    // it so itself; "--help" does not list it.
    struct Keeper {
        int control = -1;
        int graceMs = 0;
        int lookMs = 0;
        QString script;
    };
    std::optional<Keeper> keeper;
    // The "wrenfield:" links (any case), in order.
    QStringList links;
    // Why the command line can't be used (an unknown flag or argument, a
    // sandbox without its folder or with a flag in its place, a snapshot without
    // its scene and file, with a flag for its file, a scene that names no screen
    // or a size that is no width and height): one line, said on
    // stderr, and the program stops with status 2 before it reads or writes
    // anything. The first fault found.
    std::optional<QString> error;
};

// Reads the arguments in order, the program's own path first. Flags are
// matched whole: "--fast=1" or "-fast" are unknown flags.
LaunchArgs parseLaunchArgs(const QStringList &arguments);

// The process-wide launch values. Computed once, on first use, from the raw
// command line (/proc/self/cmdline), so they can be read before any
// QCoreApplication exists. setLaunchArguments() fixes them from main()'s argv
// instead; it only has an effect before the first read.
void setLaunchArguments(int argc, char **argv);
const LaunchArgs &launchArgs();
double unit();
const std::optional<QString> &sandbox();

// Defaults suites.
inline const QString kDefaultsSuite = QStringLiteral("com.kestiv.wrenfield");
inline const QString kSandboxSuite = QStringLiteral("com.kestiv.wrenfield.sandbox");
inline const QString kLegacySuite = QStringLiteral("com.kestiv.wrenfield.friends");

// The flags a user may give, every one parseLaunchArgs() knows, for "--help".
QString launchHelp();

// Where a launch keeps its settings: the user's suite in the configuration
// folder, or with a sandbox a settings file of that sandbox's own, inside its
// folder, so two sandboxes never share a day.
QString launchDefaultsPath(const LaunchArgs &args);

// Opens the defaults store for a launch: the user's suite, or with a sandbox
// the sandbox's own suite. A sandbox run never falls back to the user's
// store: when its suite cannot be opened this returns nothing with the reason
// in `error`. The user's own suite falls back to an in-memory store (with the
// reason in `error`) rather than keep the program from starting.
std::unique_ptr<DefaultsStore> openLaunchDefaults(const LaunchArgs &args, QString *error = nullptr);

// The process-wide store (`prefs`), opened on first use with openLaunchDefaults.
// Under "--sandbox" a suite that cannot be opened is reported on stderr and the
// process exits with status 2.
DefaultsStore &prefs();
// What opening `prefs` found wrong with the settings file, for the user (the
// reason it is not read, or that it was damaged and copied aside); empty
// when nothing was.
const QString &prefsTrouble();
// For a program that quits: saves what changed in `prefs` and waits for it,
// a few seconds at most.
void savePrefsAtQuit();
