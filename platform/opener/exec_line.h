#pragma once
// The command line an application entry's Exec key starts for one local file,
// by the freedesktop field codes, as GIO reads them: %f and %F are the file's
// path, %u and %U its URI (the file is given once: a second code gets nothing),
// %i is "--icon" and the entry's icon, %c its name, %k the entry's own path,
// %% a "%"; the deprecated and unknown codes go. An Exec with no code for the
// file gets its path at the end. Quoting and escapes are the shell's.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct ExecEntry {
    QString exec;  // the Exec key's value, its desktop-file escapes read
    QString name;  // Name
    QString icon;  // Icon
    QString path;  // the entry's file
};

// The arguments, the program first; none when the line can't be read (empty,
// or quoted amiss).
std::optional<QList<QByteArray>> execLine(const ExecEntry &entry, const QString &file);

// The Exec value that starts `argv` as it stands: each argument quoted, each
// "%" doubled (read back by execLine, the file follows it).
QByteArray execValue(const QList<QByteArray> &argv);
