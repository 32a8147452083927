#pragma once

#include "app/desktop/focus_guard.h"
#include "platform/opener/opener.h"

// Opens through the desktop for our own menu entries and buttons, and tells the
// focus guard, so the program that comes up for the file is never hidden.
class PassingOpener final : public Opener {
public:
    PassingOpener(Opener &desktop, DesktopFocusGuard &guard) : desktop_(desktop), guard_(guard) {}

    bool open(const QUrl &url) override {
        const bool asked = desktop_.open(url);
        if (asked) guard_.openedByUs();
        return asked;
    }

private:
    Opener &desktop_;
    DesktopFocusGuard &guard_;
};
