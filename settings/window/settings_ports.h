#pragma once

#include <QString>

#include <functional>

class Clipboard;
class Clock;
class HouseholdCalendar;
class LoginItem;
class Opener;
class RelaySettings;
class Scheduler;

// The desktop services the settings window's tabs use, handed in by the
// composition root. A missing one leaves its controls doing nothing.
struct SettingsPorts {
    Opener *opener = nullptr;        // opens the activities file in the user's editor, the app and calendar folders
    RelaySettings *relay = nullptr;  // the relay client's settings and status
    LoginItem *login = nullptr;      // the start at login
    Clipboard *clipboard = nullptr;  // the copy buttons
    HouseholdCalendar *household = nullptr;  // the shared household calendar and the member's name
    const Clock *clock = nullptr;            // none: the system clock
    Scheduler *scheduler = nullptr;          // none: the event loop's
    bool sandbox = false;                    // a sandbox run: the start at login is left alone
    std::function<QString()> aiLinkPrompt;   // the AI link's setup prompt; none: an empty text
};
