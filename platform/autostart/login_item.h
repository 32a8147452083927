#pragma once

// Whether the program starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool enabled() const = 0;
    // Turns the start at login on or off; false when that could not be done.
    virtual bool setEnabled(bool on) = 0;
};
