#pragma once

#include <QString>

// Texts that come from outside the program (the relay, the phone, the AI
// link, opened links) are cut at the door to what a screen can show, so no
// screen ever lays out a text of any length it was sent. A cut text ends in
// "…" and never splits a character as the user sees it (a grapheme cluster:
// an emoji sequence, a letter with its accents).
namespace OutsideText {

inline constexpr qsizetype titleChars = 300;   // a name, a headline, a title
inline constexpr qsizetype bodyChars = 4096;   // an instruction, a detail, a note
inline constexpr qsizetype symbolChars = 32;   // the longest emoji kept whole (see symbol)
inline constexpr qsizetype idChars = 256;      // an identifier: longer ones are refused, never cut

// `text` when it holds at most `limit` UTF-16 units; else its longest start of
// whole grapheme clusters that leaves room for the mark, followed by `mark`.
QString cut(const QString &text, qsizetype limit, const QString &mark = QStringLiteral("…"));

inline QString title(const QString &text) { return cut(text, titleChars); }
inline QString body(const QString &text) { return cut(text, bodyChars); }
// One symbol: the first grapheme cluster after any leading blanks (a family,
// a flag, a letter with its accent), without a mark. A cluster longer than
// `symbolChars` (a chain of a thousand joined emoji) gives its first code point.
QString symbol(const QString &text);
inline bool fitsId(const QString &id) { return id.size() <= idChars; }

}  // namespace OutsideText
