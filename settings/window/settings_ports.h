#pragma once

class Opener;

// The desktop services the settings window's tabs use, handed in by the
// composition root. A missing one leaves its controls doing nothing.
struct SettingsPorts {
    Opener *opener = nullptr;  // opens the activities file in the user's editor
};
