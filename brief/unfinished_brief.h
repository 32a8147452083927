#pragma once

#include <QByteArray>
#include <QString>

// The file a brief run writes its brief to: "<brief's name>.writing.md" beside
// the brief. Today's brief changes only when a run's brief was judged good
// and is put in place (its bytes, never the file itself: a link there is
// never today's brief). A run judged good holds its brief in this file until
// its status is saved, so that a start after a crash in between can tell that
// the brief was put in place (placedBefore). A run cut short leaves this file
// alone, and the next start removes it.
namespace UnfinishedBrief {

// The run's file for the brief at `target`.
QString pathFor(const QString &target);

// When a folder cleared from a run's path goes: off the UI thread now, or at
// the next start (a program that quits waits for no large folder).
enum class FolderGoes { now, atNextStart };

// Clears the run's path of whatever is there: a file, a link (as a link,
// never followed), a FIFO, or a folder with all it holds (moved aside at
// once as "<path>.gone-<random>", then removed when `goes` says). True when
// nothing is left at the path.
bool clear(const QString &path, FolderGoes goes = FolderGoes::now);

// Clears every run's path in `folder` (what runs cut short left there), and
// removes what an earlier clear moved aside. Returns how many run paths were
// cleared.
int removeLeftovers(const QString &folder);

// Whether a run of the brief at `target` that a crash cut short had put its
// brief in place: the run's file is still there, a regular file, and
// `target` holds the very same bytes.
bool placedBefore(const QString &target);

// Puts the brief judged good (the bytes read from the run's file, or what
// the script printed) in the place of `target`: a new file of the program's
// own, replacing the one there in one rename once its bytes are on the disk
// (SafeFiles::writeAtomic). Only nothing or a regular file at `target` is
// replaced: a link, a folder or another kind of file there is refused, never
// written through. False with the reason in `why` on failure.
bool putInPlace(const QByteArray &brief, const QString &target, QString &why);

}  // namespace UnfinishedBrief
