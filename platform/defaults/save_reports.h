#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What happens to saves that fail. Main thread only.
//
// One line on stderr when a file's saves begin to fail (naming the file and the
// reason), none for further failures of the same file, one line when it is saved
// again. A failed save may leave a way to write the file again (`Retry`): the
// program goes on with what it holds in memory, and that is written back once
// saving works again: at the next save of any file that succeeds, each minute
// while a save is failing, and when the application quits. A file that someone
// else changed in the meantime is not overwritten: what is held is newer only
// than the file it failed to replace.
//
// Listeners hear each change of the set of failing files, so the program can
// show it where the user looks (summary()).
namespace SaveReports {

enum class RetryResult {
    written,  // the file now holds what the program holds
    failed,   // still failing (`why` says why)
    dropped,  // not written, and not to be: the file changed meanwhile
};
using Retry = std::function<RetryResult(QString &why)>;

// A save of `path` failed for `reason`. `retry`, when given, writes the file
// again from what the program holds; it replaces any retry left for that path.
void failed(const QString &path, const QString &reason, Retry retry = {});
// A save of `path` worked: what was held for it is no longer pending. Also
// tries the other pending files again (saving works again).
void succeeded(const QString &path);

// `path` was removed on purpose: nothing held for it is written again.
void forget(const QString &path);

// Whether the last save of `path` failed.
bool isFailing(const QString &path);
// The files whose last save failed, sorted.
QStringList failingPaths();

// Runs every pending retry once; returns how many files still fail.
int retryNow();
// What quitting does: retryNow(), then one line on stderr for each file that
// still could not be saved.
void retryAtQuit();
// Whether retryAtQuit() runs: a retry whose save would end later makes it and
// waits for it (a while at most), so that what is then said of its file holds.
bool quitting();

// One line for the user while saves fail, empty otherwise, e.g.
// "⚠️ Not saved: history.json, todos.json (No space left on device); trying again each minute".
QString summary();

// `listener` is called after each change of the set of failing files. Returns
// an id for unsubscribe().
int subscribe(std::function<void()> listener);
void unsubscribe(int id);

// How often the pending retries run while saves fail (60 s by default).
void setRetryIntervalMs(int ms);

}  // namespace SaveReports
