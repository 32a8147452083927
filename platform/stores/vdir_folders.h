#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The collection folders of a vdir root as the program makes them and as it
// cleans up after an end in the middle of a write.
namespace VdirFolders {

struct File {
    QString name;
    QByteArray bytes;
};

// Makes a collection folder in `root` named `name`, or "<name>-2", "<name>-3"
// … when that is taken, holding `files`. They are written into a hidden folder
// of the writer's temporary shape, which is moved to its name only once every
// one of them is there: whatever ends the program meanwhile, the folder is
// whole or not there at all. Gives the new folder's path, or nothing with the
// reason in `error` (nothing is left behind then).
std::optional<QString> makeCollection(const QString &root, const QString &name, const QList<File> &files,
                                      QString *error);

// Removes what a save or a new collection cut short left in `root`: the
// writer's temporary files in its collection folders, and the hidden folders of
// collections never moved to their names. Regular files of the writer's exact
// name shape only (in an unfinished folder, its regular files), never anything
// through a link: a link is neither followed nor removed, and a collection
// folder that is a link is left alone. For the one program that writes there,
// before it reads or writes the root. Gives how many were removed (an
// unfinished folder counts once).
int removeLeftovers(const QString &root);

}  // namespace VdirFolders
