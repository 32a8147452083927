#pragma once

// The one settings model that the settings window, the first-run window, the
// setup import and the snapshot share, as the controller holds it: made on
// first use with a change callback, kept for the life of the program.
class SharedSettings {
public:
    virtual ~SharedSettings() = default;
    // Reads the catalog copy from the catalog file again (before the settings
    // window shows); runs the change callback.
    virtual void reload() = 0;
};
