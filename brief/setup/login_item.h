#pragma once

// The desktop's login item: whether the program starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool enabled() const = 0;
    // Registers the program to start at login; false when that failed.
    virtual bool enable() = 0;
};
