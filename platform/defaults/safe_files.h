#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Small file helpers for user data: whole-file reads, atomic writes, and
// setting an unreadable file aside before anything replaces it.
namespace SafeFiles {

// The whole file, or nothing when it is missing or cannot be read.
std::optional<QByteArray> readAll(const QString &path);

// Writes through a temporary file that replaces the target only when complete.
bool writeAtomic(const QString &path, const QByteArray &bytes);

// Copies `path` beside itself as "<base>.broken.<ext>" ("history.json" ->
// "history.broken.json"); when that name is taken, as
// "<base>.broken-<yyyyMMdd-HHmmss>[-n].<ext>". Returns the copy's path, or
// nothing when there was no file or the copy failed. The file itself stays.
// `now` (local time) dates the second name.
std::optional<QString> setAside(const QString &path, const QDateTime &now);

// The name "<base>.broken.<ext>" that setAside tries first.
QString brokenName(const QString &path);

// Creates the folder (and its parents) when missing, readable by the user only.
bool makePrivateFolder(const QString &path);

}  // namespace SafeFiles
