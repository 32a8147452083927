#pragma once

#include "platform/opener/default_apps.h"
#include "platform/opener/launch_command.h"
#include "platform/opener/opener.h"

#include <functional>

// Opens through the desktop (QDesktopServices: xdg-open or the portal). A local
// file of a type no application is set for goes, when it is text (a JSON file
// where only a text editor is installed), to the application for plain text,
// started from its desktop entry; when no application takes it either, nothing
// is opened and open() says so with false.
class DesktopOpener final : public Opener {
public:
    // Hands a link or file to the desktop (QDesktopServices); starts a program on its own.
    static bool handToDesktop(const QUrl &url);
    static bool startDetached(const LaunchCommand &command);

    struct Neighbours {
        DefaultApps::Folders folders = DefaultApps::Folders::fromEnvironment();
        std::function<bool(const QUrl &)> desktop = handToDesktop;
        std::function<bool(const LaunchCommand &)> start = startDetached;
    };
    DesktopOpener();  // on the desktop's own folders, handler and processes
    explicit DesktopOpener(Neighbours n);

    bool open(const QUrl &url) override;

private:
    Neighbours n_;
};
