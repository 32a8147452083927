#pragma once

#include "platform/defaults/bounded_read.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Small file helpers for user data: whole-file reads, atomic writes, and
// setting an unreadable file aside before anything replaces it.
namespace SafeFiles {

// A user file larger than this is never loaded: it counts as unreadable.
constexpr qint64 maxFileBytes = qint64(64) * 1024 * 1024;

// The whole file when it is a regular file of at most maxFileBytes, else why not.
BoundedRead::Result read(const QString &path);

// The whole file, or nothing when it is missing or cannot be read (see read()).
std::optional<QByteArray> readAll(const QString &path);

// Writes through a temporary file that replaces the target only when every
// byte was written; on failure the old file stays whole and false is returned.
// A file whose saves start failing, and later work again, is said on stderr
// (SaveReports). `why`, when given, receives the reason of a failure.
bool writeAtomic(const QString &path, const QByteArray &bytes, QString *why = nullptr);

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

// Creates the folder (and its parents) when missing, readable by the user only.
bool makePrivateFolder(const QString &path);

}  // namespace SafeFiles
