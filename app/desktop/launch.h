#pragma once

#include "platform/defaults/defaults_store.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What the program takes from its command line before anything else.
struct LaunchArgs {
    // Seconds per program minute: 1 when any argument is exactly "--fast", else 60.
    double unit = 60.0;
    // The argument after the first "--sandbox", taken as it is; absent when
    // there is no "--sandbox".
    std::optional<QString> sandbox;
    // "--help" or "-h": print the flags and stop.
    bool help = false;
    // Why the command line can't be used ("--sandbox" without a folder after
    // it, or with a flag there): said on stderr, and the program stops with
    // status 2 before it reads or writes anything.
    std::optional<QString> error;
};

// Reads the arguments in order, the program's own path included. No other
// parsing: "--fast=1" or "-fast" do not count.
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

// The flags a user may give, one a line, for "--help".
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
