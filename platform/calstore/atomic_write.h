#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through a temporary file in the same
// folder that is renamed over it only once every byte reached it. Any failed
// write (a full disk, a file size limit) leaves the old file whole and gives
// false with the reason in `error`.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
