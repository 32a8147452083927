#pragma once

#include <QUrl>

#include <functional>

// Opens files and links with the user's default application for them.
class Opener {
public:
    // What became of an ask to open.
    enum class Opened {
        yes,      // an application took it
        no,       // none could be asked, none takes it, or it failed to start
        unknown,  // the desktop did not answer in time: an application may still come up
    };
    using Outcome = std::function<void(Opened)>;

    virtual ~Opener() = default;
    // Asks for `url` to be opened and returns without waiting on the desktop.
    // `done`, when given, hears once, on the thread that asked, what became of
    // it. It may hear before open() returns.
    virtual void open(const QUrl &url, Outcome done = {}) = 0;
};
