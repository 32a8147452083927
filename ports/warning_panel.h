#pragma once

#include <QString>

// The small always-on-top panel that counts down before the agent watcher
// sends the user on a break.
class WarningPanel {
public:
    virtual ~WarningPanel() = default;
    // Shows (creating it once) or refreshes the panel with this text and countdown.
    virtual void show(const QString &headline, const QString &subline, int secondsLeft) = 0;
    // Orders the panel out and keeps it for reuse; nothing when it is not shown.
    virtual void hide() = 0;
};
