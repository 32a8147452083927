#pragma once

#include <QString>

namespace AISetup {

// The text that installs the program through the user's own AI: what the
// program is, how to interview the user, the shape of the setup answer, where
// to save it and how to write the daily brief script. 113 lines joined with
// line feeds, no line feed after the last; `dir` is the app folder (no
// trailing slash), the only non-fixed text in it. Pure.
QString setupPrompt(const QString &dir);

// `text` as one word for a POSIX shell: in single quotes, each single quote
// written as '\'' (so "$(…)", backticks and blanks stay plain text).
QString shellQuoted(const QString &text);

}  // namespace AISetup
