#pragma once

#include <QtGlobal>

// The largest file of each kind that the day model reads, fitted to what a
// real user's file can hold with ample headroom. A file over its limit is
// never loaded: it counts as unreadable (copied aside and said, as a damaged
// file is), so that no file a user or a program puts in the app folder can
// freeze the program or fill its memory.
namespace FileLimits {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

// A daily brief (morning or evening) and the brief instructions: a long brief
// is a few dozen KiB. Whoever writes a brief file (a script's output, a
// pasted answer) holds it to this limit too.
constexpr qint64 briefBytes = 256 * KiB;
// "activities.json": an activity takes some 400 bytes; a catalog of a
// thousand richly described ones stays under 1/2 MiB.
constexpr qint64 catalogBytes = 2 * MiB;
// "history.json": a record takes some 100 to 150 bytes; three years of twenty
// breaks a day take about 3 MiB (a save keeps only the last 45 days: a real
// file holds some 100 KiB).
constexpr qint64 historyBytes = 8 * MiB;
// "work.json": work sessions, pruned to 60 days when saved.
constexpr qint64 workBytes = 8 * MiB;
// "todos.json": today's focus to-dos.
constexpr qint64 todosBytes = 4 * MiB;
// "allowlist.json": a list of application names.
constexpr qint64 allowlistBytes = 1 * MiB;
// "brief-status.json": one status record.
constexpr qint64 briefStatusBytes = 1 * MiB;

}  // namespace FileLimits
