#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Files written and removed off the UI thread, as work of three kinds. Work
// of one kind is done one piece after another in the order asked, on a
// worker thread of that kind (started when there is work, ended once it is
// done); no kind waits for another (a record is written at once while a large
// folder is still being removed), and each wait is for the kinds it names.
//  - files: small files written and removed. A write still waiting when a
//    newer write of the same file comes is dropped for it; a removal comes
//    after every write asked before it, and nothing asked before it comes
//    after. A removal removes no folder. Failures are not reported: what is
//    written this way is a record that helps, never the user's data.
//  - made: files whose bytes are made on the worker, then written; what came
//    of each write is handed back on the main thread, in the order asked.
//  - trees: folders removed with all they hold (TreeRemoval).
// A write is atomic and flushed (SafeFiles::replaceFile): a link or another
// kind of file in the file's place is refused, never written through.
namespace BackgroundWrites {

enum Kind : unsigned { files = 1, made = 2, trees = 4, everything = files | made | trees };

void write(const QString &path, QByteArray bytes);
void remove(const QString &path);

// The bytes of a file, made on the worker (from what it was given, never
// from what the main thread holds), with notes for the main thread.
using Make = std::function<QByteArray(QStringList &notes)>;
// What came of the write: why it failed (empty when it did not), the notes.
using Made = std::function<void(const QString &why, const QStringList &notes)>;
// Main thread only. Once `owner` is gone, a write not begun is not made, and
// `made` is called for none.
void make(const QString &path, Make make, Made made, std::weak_ptr<const void> owner);

// Removes the folder at `path` with all it holds (TreeRemoval), or whatever
// else is there.
void removeTree(const QString &path);
// Gives up the removals of folders asked so far, one under way included
// (for a program that quits).
void dropTreeRemovals();
// What removes a folder's tree: TreeRemoval unless a test sets its own
// (none sets TreeRemoval again). It stops once `goOn` says no.
using TreeRemover = std::function<bool(const char *path, const std::function<bool()> &goOn)>;
void setTreeRemover(TreeRemover remover);

// Waits up to `ms` until all work of the `kinds` asked so far is done; true
// when it is. Plain calls: also for a program that exits.
bool wait(unsigned kinds, int ms);
inline bool waitAll(int ms) { return wait(everything, ms); }

}  // namespace BackgroundWrites
