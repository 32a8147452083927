#pragma once

#include "model/brain.h"
#include "platform/clipboard/clipboard.h"

#include <functional>

// The morning brief by hand, for a chat AI: the request goes to the
// clipboard, the answer comes back from it and becomes today's brief. The
// outcome is the day model's status line (briefMsg).
class ChatBrief {
public:
    // `writeContext` refreshes "context.json" before the request is made.
    ChatBrief(Brain &brain, Clipboard &clipboard, std::function<void()> writeContext);

    void copyRequest();
    void paste();

private:
    Brain &brain_;
    Clipboard &clipboard_;
    std::function<void()> writeContext_;
};
