#pragma once

#include "platform/clipboard/clipboard.h"

// An in-memory clipboard: `content` is what a paste reads (nothing = no text).
class FakeClipboard final : public Clipboard {
public:
    std::optional<QString> text() const override { return content; }
    void setText(const QString &text) override { content = text; }

    std::optional<QString> content;
};
