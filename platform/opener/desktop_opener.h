#pragma once

#include "platform/opener/opener.h"

// Opens through the desktop (QDesktopServices: xdg-open or the portal).
class DesktopOpener final : public Opener {
public:
    bool open(const QUrl &url) override;
};
