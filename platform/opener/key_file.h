#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The groups of a freedesktop key file (a desktop entry, a mimeapps.list): each
// group's keys and values, with the value escapes \s \n \t \r and \\ undone.
// Comments, blank lines and localised keys ("Name[de]") are skipped; of a key
// given twice in a group the first counts. A file that is missing, not a
// regular file or larger than kMaxBytes reads as empty.
using KeyGroups = QHash<QString, QHash<QString, QString>>;

namespace KeyFile {
constexpr qint64 kMaxBytes = 1024 * 1024;
KeyGroups read(const QString &path);
// A list value ("a.desktop;b.desktop;") split at its semicolons, empty items dropped.
QStringList list(const QString &value);
}  // namespace KeyFile
