#pragma once

#include "brief/setup/imported.h"
#include "engine/starter.h"

#include <functional>
#include <variant>

namespace AISetup {

// What parsing takes from outside: the place a catalog starts with and new
// random UUIDs (for a key that would be empty).
struct ParseServices {
    Engine::LatLon location;
    std::function<QString()> newUuid;
};

// The most text an answer may hold: 1 MiB of UTF-8.
constexpr qsizetype maxAnswerBytes = 1024 * 1024;

using ParseResult = std::variant<Imported, ImportError>;

// Turns a pasted answer or a setup file's text into a clean catalog and the
// user's other answers: finds the fenced block or the bare object, mends
// comments, trailing commas and typographic quotes, drops the activity entries
// it cannot read (counting them in the summary) and fails with one of the five
// messages. Reads no file and changes no state.
ParseResult parse(const QString &text, const ParseServices &services);

// A lower-case key of letters, numbers and single hyphens; "item-" and four
// characters of a new UUID when nothing is left.
QString slug(const QString &text, const std::function<QString()> &newUuid);

}  // namespace AISetup
