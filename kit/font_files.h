#pragma once
// Which font files the program's faces come from. Where a family is installed both as a
// plain OpenType or TrueType file and as a web font (WOFF, WOFF2) or a Type 1 font, Qt may
// take either; FreeType unpacks a web font and parses a Type 1 font into memory whole (the
// symbol font costs 350 KB that way), while it maps a plain file and reads only the glyphs
// it draws. Debian ships the symbol font in all three and the brief's serif face in two.

namespace WFFont {
// Leaves web fonts and Type 1 fonts out of the fonts the program can pick. Takes effect
// only before the application object exists (call it first thing in main); afterwards,
// or a second time, it does nothing. Returns whether it took effect.
bool useMappedFontFiles();
}  // namespace WFFont
