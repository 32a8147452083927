#pragma once

#include <QUrl>

// Opens files and links with the user's default application for them.
class Opener {
public:
    virtual ~Opener() = default;
    // False when no application could be asked to open it.
    virtual bool open(const QUrl &url) = 0;
};
