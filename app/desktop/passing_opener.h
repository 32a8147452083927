#pragma once

#include "app/desktop/focus_guard.h"
#include "platform/opener/opener.h"

// Opens through the desktop for our own menu entries and buttons, and tells the
// focus guard, so the program that comes up for the file is never hidden: when
// asked (it may come up before the desktop answers), and again with the answer,
// each ask for itself.
class PassingOpener final : public Opener {
public:
    PassingOpener(Opener &desktop, DesktopFocusGuard &guard) : desktop_(desktop), guard_(guard) {}

    void open(const QUrl &url, Outcome done = {}) override {
        const quint64 ask = guard_.openedByUs();
        desktop_.open(url, [&guard = guard_, ask, done = std::move(done)](Opened opened) {
            guard.openAnswered(ask, opened);
            if (done) done(opened);
        });
    }

private:
    Opener &desktop_;
    DesktopFocusGuard &guard_;
};
