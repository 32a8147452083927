#pragma once

#include <QString>

// Says on stderr when saving a file starts failing and when it works again:
// one line when a file's saves begin to fail (naming the file and the reason),
// none for further failures of the same file, one line when a save of it
// succeeds again. The program carries on meanwhile with what it holds in
// memory, which the next save that succeeds writes whole. Main thread only.
namespace SaveReports {

void failed(const QString &path, const QString &reason);
void succeeded(const QString &path);

// Whether the last save of `path` failed.
bool isFailing(const QString &path);

}  // namespace SaveReports
