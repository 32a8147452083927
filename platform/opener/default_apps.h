#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which installed application the desktop opens a kind of file with, as the
// freedesktop MIME applications associations say. The mimeapps.list files are
// read in their order (in each folder the current desktop's own list first):
// the first installed entry a "Default Applications" group names for the type
// opens it. Without one, the first installed entry that an "Added
// Associations" group names, or whose MimeType names the type, does, unless a
// "Removed Associations" group takes it away. An entry is installed when its
// file, found by its id in the data folders' "applications" (the first folder
// that has it counts), is an application with an Exec key and not hidden.
// Everything is read afresh on each call: an editor installed meanwhile counts.
class DefaultApps {
public:
    struct Folders {
        QStringList config;    // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
        QStringList data;      // $XDG_DATA_HOME, then $XDG_DATA_DIRS
        QStringList desktops;  // $XDG_CURRENT_DESKTOP, lower case
        static Folders fromEnvironment();
    };

    explicit DefaultApps(Folders folders) : f_(std::move(folders)) {}

    // The desktop entry file of the application that opens `mimeType`, or nothing.
    std::optional<QString> entryFor(const QString &mimeType) const;
    // The same for the first of `mimeTypes` that has one, in their order.
    std::optional<QString> entryFor(const QStringList &mimeTypes) const;

private:
    QStringList listFiles() const;

    Folders f_;
};
