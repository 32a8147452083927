#pragma once

#include <QByteArray>
#include <optional>

// The content lines of an iCalendar text, made safe for the parser: libical
// reads a long physical line in time quadratic in its length, so one hostile
// line would hold the program for seconds or minutes.
namespace IcsLines {

// The longest content line (unfolded, in bytes) an item may have.
constexpr qsizetype kMaxLineBytes = 1024 * 1024;

// The text with its lines unfolded (a line break followed by a space or a tab
// continues the line) and folded again at 75 bytes, never inside a UTF-8
// sequence, with CRLF line ends. Nothing when an unfolded line is longer than
// kMaxLineBytes.
std::optional<QByteArray> refolded(const QByteArray &text);

}  // namespace IcsLines
