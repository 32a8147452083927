#pragma once
// Whether the brief reader shows anything of a brief, one notion for the card
// (which shows its built-in edition in place of a brief that shows nothing) and
// for whoever judges a new brief before it replaces today's.

#include "brief_text/parsed_brief_document.h"

#include <QStringView>

namespace ShownBrief {

// True for a character that draws nothing: white space, a line break, a
// control or format character, an unassigned code point or a noncharacter
// (but the number signs drawn over the digits after them), one of Unicode's
// default-ignorable characters (zero-width spaces and joiners, fillers,
// variation selectors, tags), a private-use character, and the symbols whose
// glyph is empty: the blank braille cell, the ideographic half fill space and
// the object replacement character (a place held for an object, drawn as
// nothing in text).
bool invisible(char32_t c);

// True when some character of `text` is not invisible.
bool visible(QStringView text);

// True when the reader shows something of `doc` besides the headline it gives
// a brief without a title: its own headline, or a heading or a line of it with
// a visible character, as the card shows them (a line without its bullet
// marker, through its inline Markdown; a section only with its lines).
bool shows(const ParsedBriefDocument &doc);

}  // namespace ShownBrief
