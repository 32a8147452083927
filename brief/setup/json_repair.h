#pragma once

#include <QString>

// Mends the usual faults of JSON an AI writes by hand, in one walk that knows
// where strings are, so the values inside them never change:
// - a typographic double quote outside a string opens or closes a string (as a
//   plain quote); inside a plain-quoted string it is left as it is;
// - "//" outside a string drops the rest of its line;
// - a comma followed (past white space and such comments) by "}" or "]" is dropped.
// A backslash escapes the character after it inside a string. A line feed
// ends an unclosed string. Linear in the text's length.
namespace JsonRepair {

QString repair(const QString &text);

}  // namespace JsonRepair
