#pragma once

#include "platform/clipboard/clipboard.h"

// The system clipboard through QClipboard (needs a QGuiApplication). On X11
// the copied text is served by this program: once it quits the text is gone
// unless a clipboard manager took it. On Wayland a program without focus may
// read nothing.
class QtClipboard final : public Clipboard {
public:
    std::optional<QString> text() const override;
    void setText(const QString &text) override;
    // Adds "x-kde-passwordManagerHint: secret" (only managers that read it heed it).
    void setSecretText(const QString &text) override;
};
