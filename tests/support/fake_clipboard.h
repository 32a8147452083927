#pragma once

#include "platform/clipboard/clipboard.h"

// An in-memory clipboard: `content` is what a paste reads (nothing = no text).
class FakeClipboard final : public Clipboard {
public:
    std::optional<QString> text() const override { return content; }
    void setText(const QString &text) override {
        content = text;
        secret = false;
    }
    void setSecretText(const QString &text) override {
        content = text;
        secret = true;
    }

    std::optional<QString> content;
    bool secret = false;  // the last text was put on as a secret
};
