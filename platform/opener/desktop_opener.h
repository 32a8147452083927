#pragma once

#include "platform/opener/opener.h"

#include <functional>

// Opens a local file with the application the desktop sets for its type, or
// for a type it is a kind of (DesktopApps: a JSON file where only a text editor
// is installed opens in that editor); when no application takes it, nothing is
// opened and open() says so with false. Links and folders go to the desktop
// (QDesktopServices: xdg-open or the portal).
class DesktopOpener final : public Opener {
public:
    // Hands a link or folder to the desktop (QDesktopServices).
    static bool handToDesktop(const QUrl &url);

    struct Neighbours {
        std::function<bool(const QUrl &)> desktop = handToDesktop;
    };
    DesktopOpener();  // on the desktop's own handler
    explicit DesktopOpener(Neighbours n);

    bool open(const QUrl &url) override;

private:
    Neighbours n_;
};
