#pragma once

#include "platform/opener/desktop_apps.h"
#include "platform/opener/opener.h"

#include <functional>

// Opens a local file with the application the desktop sets for its type, or
// for a type it is a kind of (DesktopApps: a JSON file where only a text editor
// is installed opens in that editor), without waiting on the desktop; the
// outcome says whether an application took it, or, when the launch did not
// answer in time, that this is not known. Links and folders go to the
// desktop (QDesktopServices: xdg-open or the portal, started without waiting).
class DesktopOpener final : public Opener {
public:
    // Hands a link or folder to the desktop (QDesktopServices).
    static bool handToDesktop(const QUrl &url);

    struct Neighbours {
        std::function<bool(const QUrl &)> desktop = handToDesktop;
        int answerWithinMs = DesktopApps::kAnswerWithinMs;  // the time limit of a file's launch
    };
    DesktopOpener();  // on the desktop's own handler
    explicit DesktopOpener(Neighbours n);

    void open(const QUrl &url, Outcome done = {}) override;

private:
    Neighbours n_;
    DesktopApps apps_;
};
