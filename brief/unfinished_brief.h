#pragma once

#include <QByteArray>
#include <QString>

// The file a brief run writes its brief to: "<brief's name>.writing.md" beside
// the brief. Today's brief changes only when a run's brief was judged good
// and is put in place (its bytes, never the file itself: a link there is
// never today's brief); a run cut short leaves this file alone, and the next
// start removes it.
namespace UnfinishedBrief {

// The run's file for the brief at `target`.
QString pathFor(const QString &target);

// Removes the file at `path` (a link as a link, never followed); a folder
// stays. True when a file was removed.
bool remove(const QString &path);

// Removes every run's file in `folder` (what runs cut short left there).
// Returns how many were removed.
int removeLeftovers(const QString &folder);

// Puts the brief judged good (the bytes read from the run's file, or what
// the script printed) in the place of `target`: a new file of the program's
// own, replacing the one there in one rename once its bytes are on the disk
// (SafeFiles::writeAtomic). Only nothing or a regular file at `target` is
// replaced: a link, a folder or another kind of file there is refused, never
// written through. False with the reason in `why` on failure.
bool putInPlace(const QByteArray &brief, const QString &target, QString &why);

}  // namespace UnfinishedBrief
