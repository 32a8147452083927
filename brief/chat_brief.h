#pragma once

#include "model/brain.h"
#include "platform/clipboard/clipboard.h"

#include <functional>

// The morning brief by hand, for a chat AI: the request goes to the
// clipboard, the answer comes back from it and becomes today's brief. The
// outcome is the day model's status line (briefMsg).
class ChatBrief {
public:
    // `writeContext` refreshes "context.json" and then calls its argument: the
    // request is made once the file is written.
    using WriteContext = std::function<void(std::function<void()> written)>;
    ChatBrief(Brain &brain, Clipboard &clipboard, WriteContext writeContext);

    void copyRequest();
    void paste();

private:
    void copy();

    Brain &brain_;
    Clipboard &clipboard_;
    WriteContext writeContext_;
};
