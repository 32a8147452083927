#pragma once

#include <QString>

#include <optional>

// The copy-and-paste path for a chat AI: the request put on the clipboard and
// the reading of what comes back.
namespace Brief {

// The self-contained request: instructions, the style (fallback when absent or
// blank), the rules of form and the day's data as a JSON code block. No fence.
QString briefRequest(const std::optional<QString> &style, const QString &context, const QString &name);

// The phrase of the request by which a pasted request is told from an answer.
extern const QString requestMarker;

// Status lines of the chat path.
extern const QString copiedLine;
extern const QString nothingToPasteLine;
extern const QString requestNotAnswerLine;
extern const QString pasteNotSavedLine;

// What a paste found on the clipboard.
struct Pasted {
    enum class Kind { nothing, request, answer };
    Kind kind = Kind::nothing;
    QString text;  // the brief to save, with `answer`
};

// Trims the text; drops a wrapping fence (the first line and every other line
// beginning with three backquotes) when it begins with one, and trims again.
// 40 characters or fewer (before or after the fence is dropped) is nothing;
// a text holding the request's marker is the request.
Pasted readPaste(const std::optional<QString> &clipboard);

}  // namespace Brief
