#pragma once

#include <QString>
#include <optional>

// The program asks for its six sounds by short names ("Glass", "Ping", "Tink",
// "Hero", "Purr", "Funk"). On Linux they are played as freedesktop theme event
// sounds of a similar character; an unknown name has no event sound.
std::optional<QString> freedesktopEventFor(const QString &name);
