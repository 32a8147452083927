#pragma once

#include "platform/defaults/safe_files.h"

#include <QString>

#include <optional>

// Reading the app folder's text files and measuring texts as a reader counts them.
namespace BriefText {

// The file's text when it is a regular file of at most `maxBytes` bytes and
// valid UTF-8 (with `links` refused, not through a link at `path`).
std::optional<QString> readUtf8(const QString &path, qint64 maxBytes = SafeFiles::maxFileBytes,
                                BoundedRead::Links links = BoundedRead::Links::follow);

// Writes the file atomically (SafeFiles::writeAtomic) when nothing or a
// regular file is at `path`; a symlink, a FIFO, a device or a folder there is
// refused (and said on stderr), never written through. `why`, when given,
// receives the reason of a failure.
bool writeRegular(const QString &path, const QByteArray &bytes, QString *why = nullptr);
// What came of a write made on another thread (SafeFiles::replaceFile; why
// it failed, or nothing), said on the main thread (SaveReports).
void reportWrite(const QString &path, const QString &why);

// True when `text` has more than `n` characters (grapheme clusters).
bool longerThan(const QString &text, qsizetype n);

// The number of characters (grapheme clusters).
qsizetype characters(const QString &text);

// `text` without spaces and tabs at both ends (other white space stays).
QStringView trimSpacesTabs(QStringView text);

}  // namespace BriefText
