#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through a temporary file in the same
// folder that is renamed over it only once every byte reached it. Any failed
// write (a full disk, a file size limit) leaves the old file whole and gives
// false with the reason in `error`. Only a regular file is replaced: a symlink,
// a FIFO, a device or a folder at `path` is refused and left as it is, and the
// rename never writes through a symlink that appears there meanwhile.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// A name beside `path` for a temporary of this writer: ".wrenfield-", a random
// 64-bit number as 13 base-36 digits (0-9a-z), ".", the file's name and ".tmp"
// (".wrenfield-0k3j2h1g0f9e8.a.ics.tmp"), the file's name cut short where the
// whole would pass 255 bytes. Hidden, and no item of a calendar folder: a
// reader of .ics files passes it over.
QString temporaryBeside(const QString &path);

// Whether the bare file name `name` has the shape temporaryBeside() gives, and
// only that: what other programs leave (a sync tool's file in flight,
// ".syncthing.a.ics.tmp") is never taken for a temporary of this writer. Nor
// is a hidden ".a.ics.k1.tmp", the shape these temporaries once had: sync
// tools' files have that shape too, and one taken for a leftover and removed
// loses what the tool was bringing in.
bool isTemporaryName(const QByteArray &name);
