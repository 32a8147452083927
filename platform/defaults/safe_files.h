#pragma once

#include "platform/defaults/bounded_read.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Small file helpers for user data: whole-file reads, atomic writes, and
// setting an unreadable file aside before anything replaces it.
namespace SafeFiles {

// A user file larger than this is never loaded: it counts as unreadable. Each
// file may have a tighter limit of its own, fitted to what it holds.
constexpr qint64 maxFileBytes = qint64(64) * 1024 * 1024;

// The whole file when it is a regular file of at most `maxBytes`, else why not.
BoundedRead::Result read(const QString &path, qint64 maxBytes = maxFileBytes);

// The whole file, or nothing when it is missing or cannot be read (see read()).
std::optional<QByteArray> readAll(const QString &path, qint64 maxBytes = maxFileBytes);

struct WriteOptions {
    // On failure the bytes are held and written again once saving works
    // (SaveReports), unless the file has changed meanwhile. Off for a writer
    // that takes its change back when the save fails.
    bool keepForRetry = true;
};

// Writes through a temporary file in the same folder that replaces the target
// only when every byte reached the disk; on failure the old file stays whole
// and false is returned. Only a regular file is replaced: a symbolic link, a
// FIFO, a device or a folder at `path` is refused and left as it is (nothing
// is ever written through a link). A replaced file keeps its permissions; a
// new one is readable and writable by the user only.
// A file whose saves start failing, and later work again, is said on stderr
// (SaveReports). `why`, when given, receives the reason of a failure.
bool writeAtomic(const QString &path, const QByteArray &bytes, QString *why = nullptr, WriteOptions options = {});

// Removes from the folder the temporary files writeAtomic() leaves when the
// program ends in the middle of a write ("<name>.tmp-<random>"): regular files
// of that exact name shape only, never anything through a link. For the
// folder's one owner (at start, holding it), as no write of its own runs.
// Returns how many were removed.
int removeLeftoverTemporaries(const QString &folder);
// The same for one file's own temporaries ("<name>.tmp-<random>" beside
// `path`), in a folder that other files, or other programs, share.
int removeLeftoverTemporariesOf(const QString &path);

// The bare replace of writeAtomic(), reporting nothing: false with the reason
// in `why` on failure.
bool replaceFile(const QString &path, const QByteArray &bytes, QString &why);

// Moves what is at `from` to the name `to`, never over anything there (false
// with errno EEXIST then); on a file system that can't be told not to replace,
// the name is looked at first.
bool moveToFreeName(const QByteArray &from, const QByteArray &to);

// Copies the regular file `from` to the new file `to` (never replacing
// anything there), without blocking on what is no regular file. False when
// `from` is no regular file, `to` exists, or the copy failed (nothing is left
// at `to` then).
bool copyRegularFile(const QString &from, const QString &to);

// Copies the regular file `path` beside itself as "<base>.broken.<ext>"
// ("history.json" -> "history.broken.json"); when that name is taken, as
// "<base>.broken-<yyyyMMdd-HHmmss>[-n].<ext>". A file whose content is already
// kept in such a copy is not copied again: that copy's path is returned.
// Returns the copy's path, or nothing when there was no regular file or the
// copy failed. The file itself stays.
// `now` (local time) dates the second name.
std::optional<QString> setAside(const QString &path, const QDateTime &now);

// The name "<base>.broken.<ext>" that setAside tries first.
QString brokenName(const QString &path);
// The first of setAside's names for `path` that no file has.
QString freeBrokenName(const QString &path, const QDateTime &now);

// Creates the folder (and its parents) when missing, readable by the user only.
bool makePrivateFolder(const QString &path);

}  // namespace SafeFiles
