#pragma once

// The tray icon with its countdown title and menu, and the launcher badge.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    // Sets up the item's font and menu (once, at launch).
    virtual void install() = 0;
    // Redraws the title and the badge from the day model (every tick, every stage change).
    virtual void render() = 0;
};
