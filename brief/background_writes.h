#pragma once

#include <QByteArray>
#include <QString>

// Small files written and removed off the UI thread, one after another in
// the order asked, on one worker thread at a time (started when there is
// work, ended once it is done). A write still waiting when a newer write of
// the same file comes is dropped for it; a removal comes after every write
// asked before it, and nothing asked before it comes after. A write is atomic
// and flushed (SafeFiles::replaceFile): a link or another kind of file in
// the file's place is refused, never written through; a removal removes no
// folder. Failures are not reported: what is written this way is a record
// that helps, never the user's data.
namespace BackgroundWrites {

void write(const QString &path, QByteArray bytes);
void remove(const QString &path);
// Removes the folder at `path` with all it holds (TreeRemoval), or whatever
// else is there.
void removeTree(const QString &path);
// Gives up the removals of folders asked so far, one under way included
// (for a program that quits: a large folder is not waited for).
void dropTreeRemovals();

// Waits up to `ms` until everything asked so far is done; true when it is.
// Plain calls: also for a program that exits.
bool waitAll(int ms);

}  // namespace BackgroundWrites
