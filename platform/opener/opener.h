#pragma once

#include <QUrl>

#include <functional>

// Opens files and links with the user's default application for them.
class Opener {
public:
    // Whether an application took what was asked to open.
    using Outcome = std::function<void(bool opened)>;

    virtual ~Opener() = default;
    // Asks for `url` to be opened and returns without waiting on the desktop.
    // `done`, when given, hears once, on the thread that asked, whether an
    // application took it: false when none could be asked, none takes it, it
    // could not be started or the desktop did not answer in time. It may hear
    // before open() returns.
    virtual void open(const QUrl &url, Outcome done = {}) = 0;
};
