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

// A name beside `path` for a temporary of this writer: "." + the file's name +
// "." + a random 64-bit number in base 36 (1 to 13 of 0-9a-z) + ".tmp".
QString temporaryBeside(const QString &path);

// Whether the bare file name `name` has the shape temporaryBeside() gives.
bool isTemporaryName(const QByteArray &name);
