#pragma once

#include <QString>

#include <optional>

// The desktop's clipboard as plain text. Main thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's plain text; nothing when it holds no text (empty, an image).
    virtual std::optional<QString> text() const = 0;
    // Clears the clipboard, then puts `text` on it as plain text.
    virtual void setText(const QString &text) = 0;
    // As setText, for a text that holds a secret: clipboard managers that honour
    // the hint keep it out of their history.
    virtual void setSecretText(const QString &text) { setText(text); }
};
