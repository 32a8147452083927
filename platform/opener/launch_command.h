#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A program to start on its own, with its arguments, in a folder (empty: ours).
struct LaunchCommand {
    QString program;
    QStringList arguments;
    QString workingDirectory;
    bool operator==(const LaunchCommand &) const = default;
};

// The command that opens `file` with the application of the desktop entry at
// `entryPath`: its Exec key split into arguments as the desktop entry format
// quotes them, with the field codes filled in (%f %F %u %U the file, %i the
// icon as "--icon NAME", %c the name, %k the entry's path, %% a percent sign;
// the deprecated ones dropped) and the file added at the end when no code takes
// it; in a terminal (x-terminal-emulator -e) when the entry asks for one, and in
// the entry's Path. Nothing when the entry has no Exec key or its quoting is broken.
std::optional<LaunchCommand> launchCommand(const QString &entryPath, const QString &file);
